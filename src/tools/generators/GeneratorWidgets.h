#pragma once
// Base of the generator views: the design-size layout and a default button.
#include "app/AnchorLayout.h"
#include "app/ToolView.h"
#include "app/ToolWidgets.h"
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;

// Base of the generator views: the design-size anchor layout and the
// default button that Return presses.
class GeneratorView : public ToolView {
    Q_OBJECT
public:
    explicit GeneratorView(QWidget* parent = nullptr);
    QPushButton* DefaultButton() const { return mDefaultButton; }

protected:
    void SetDefaultButton(QPushButton* button);
    void keyPressEvent(QKeyEvent* event) override;
    AnchorLayout* Layout() const { return mLayout; }

private:
    AnchorLayout* mLayout;
    QPointer<QPushButton> mDefaultButton;
};
