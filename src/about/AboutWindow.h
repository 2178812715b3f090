#pragma once
// The About window: icon, name, version, tool count, links, the automatic
// update check switch and the copyright line. One window at a time.
#include <QIcon>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;

// A centred, underlined link drawn on a transparent band; a press anywhere
// on the band acts at once.
class LinkCanvas : public QWidget {
    Q_OBJECT
public:
    LinkCanvas(const QString& text, QWidget* parent);
    QString Text() const { return mText; }
    std::function<void()> Pressed;
    // Where the text starts and its baseline, as painted.
    QPointF TextOrigin() const;
    qreal TextWidth() const;
    static QColor LinkColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString mText;
};

class IconCanvas : public QWidget {
    Q_OBJECT
public:
    explicit IconCanvas(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class AboutWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 380;
    static constexpr int DesignHeight = 392;

    // The open About window, or a new one (opened and visible).
    static AboutWindow* Instance();
    static AboutWindow* Existing();

    // The maker's name and web site (host name, and the address opened).
    static QString MakerName();
    static QString WebsiteHost();
    static QString WebsiteAddress();

    void Event_Opening();
    void NoticesLink_MouseDown();
    void WebsiteLink_MouseDown();
    void UpdateCheckBox_ValueChanged();

    IconCanvas* IconCanvasControl() const { return mIcon; }
    QLabel* NameLabel() const { return mName; }
    QLabel* VersionLabel() const { return mVersion; }
    QLabel* TaglineLabel() const { return mTagline; }
    QLabel* CreditsLabel() const { return mCredits; }
    QLabel* CopyrightLabel() const { return mCopyright; }
    LinkCanvas* NoticesLink() const { return mNoticesLink; }
    LinkCanvas* WebsiteLink() const { return mWebsiteLink; }
    QCheckBox* UpdateCheckBox() const { return mUpdateCheck; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    AboutWindow();

    IconCanvas* mIcon = nullptr;
    QLabel* mName = nullptr;
    QLabel* mVersion = nullptr;
    QLabel* mTagline = nullptr;
    QLabel* mCredits = nullptr;
    LinkCanvas* mNoticesLink = nullptr;
    LinkCanvas* mWebsiteLink = nullptr;
    QCheckBox* mUpdateCheck = nullptr;
    QLabel* mCopyright = nullptr;
};

// The application icon, drawn once at scale factors 1, 2 and 3 and kept.
const QIcon& AboutIconImage();
