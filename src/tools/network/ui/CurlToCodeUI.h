#pragma once
// The cURL to Code view: a cURL command in, a snippet in the chosen language
// out. The language is kept in curlLanguage; long commands are converted off
// the UI thread.
#include "toolkit/TransformView.h"
#include "tools/network/CurlToCodeLogic.h"

class BackgroundRunner;
class QComboBox;
class QLabel;

class CurlToCodeUI : public TransformView {
    Q_OBJECT
public:
    explicit CurlToCodeUI(QWidget* parent = nullptr);
    ~CurlToCodeUI() override;

    // Commands at least this long are converted on a worker thread.
    static constexpr qsizetype BackgroundChars = 1 << 19;

    QLabel* LanguageLabel() const { return mLanguageLabel; }
    QComboBox* LanguageMenu() const { return mLanguageMenu; }
    QPushButton* RestClientButton() const { return mRestClientButton; }
    // The whole snippet that Copy and Save give (the editor may show it shortened).
    QString Code() const { return mCode; }
    // Whether a worker is converting a long command.
    bool Converting() const { return mConverting; }

signals:
    // A worker's snippet (or error) is shown.
    void BackgroundFinished();

protected:
    Result Transform(const QString& input) override;
    void Processed(const Result& result) override;
    QString SampleRequested() override;
    QString SuggestedFileName() const override;
    void CopyRequested() override;
    void SaveRequested() override;
    void Event_Opening() override;

private:
    void LanguageMenu_SelectionChanged();
    void RestClientButton_Pressed();
    void ShowResult(const CurlToCodeLogic::Result& result);
    void CancelBackground();

    QLabel* mLanguageLabel;
    QComboBox* mLanguageMenu;
    QPushButton* mRestClientButton;
    bool mConverting = false;
    bool mHasCode = false;
    QString mCode;
    // Long conversions run on the application's thread pool, which the
    // application waits for before it ends: a run still going when the view
    // closes or the program quits is cancelled and never outlives the
    // program's statics.
    BackgroundRunner* mConverter;
};
