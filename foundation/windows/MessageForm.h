#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

class QFontMetrics;
class QLabel;
class QPushButton;

// The help routine of a window or a message box: opens the manual at a topic.
using TMyHelpProc = void (*)(const QString& Topic);

// The kinds of message, each with its icon (custom has none).
enum TMsgDlgType
{
    mtWarning,
    mtError,
    mtInformation,
    mtConfirmation,
    mtCustom
};

// The button kinds, in the order of the buttons from left to right. A set of them is a mask
// with bit n for kind n (the same bits as UserInterface::Button).
enum TMsgDlgBtn
{
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};
using TMsgDlgButtons = quint16;
constexpr TMsgDlgButtons MsgDlgButton(TMsgDlgBtn b)
{
    return static_cast<TMsgDlgButtons>(1u << b);
}
// No default button asked for: the box's own rule (OK, else Yes, else Retry).
constexpr int NoDefaultButton = -1;

// The program's one message box: an icon for its kind, the word-wrapped text, a row of buttons
// and a Help button that opens the manual and keeps the box open. Ctrl+C copies its content.
class TMessageForm : public QDialog
{
    Q_OBJECT

public:
    explicit TMessageForm(QWidget* parent = nullptr);

    QLabel* Message = nullptr;
    QString HelpTopic;
    TMyHelpProc HelpProc = nullptr;

    // The text that Ctrl+C puts into the clipboard.
    QString GetFormText() const;
    // The button that Esc presses, nullptr when there is none.
    QPushButton* cancelButton() const { return m_cancelButton; }
    void setCancelButton(QPushButton* button) { m_cancelButton = button; }
    // The message as given, for GetFormText.
    void setMessageText(const QString& text) { m_text = text; }
    void HelpButtonClick();

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* m_cancelButton = nullptr;
    QString m_text;
};

// The caption of a button kind; Close has none and raises std::logic_error.
QString GetButtonCaption(TMsgDlgBtn MsgDlgBtn);
// The component name and the modal result of a button kind.
QString GetButtonName(TMsgDlgBtn MsgDlgBtn);
int GetModalResult(TMsgDlgBtn MsgDlgBtn);
// x: the average character width of the font, y: its height.
QPoint GetAveCharSize(const QFontMetrics& Metrics);
// The text with every "&" doubled.
QString FixAmpersand(const QString& s);

// Builds the box, not yet shown. `DefaultButton` is a TMsgDlgBtn or NoDefaultButton.
TMessageForm* MyCreateMessageDialog(const QString& MyCaption, const QString& Msg, TMsgDlgType DlgType,
                                    TMsgDlgButtons Buttons, int DefaultButton);
TMessageForm* MyCreateMessageDialog(const QString& MyCaption, const QString& Msg, TMsgDlgType DlgType,
                                    TMsgDlgButtons Buttons);

// Shows the box modally and returns the modal result of the button pressed. A negative X or Y
// keeps that coordinate centred.
int MyMessageDlgPosHelp(const QString& MyCaption, const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                        const QString& HelpTopic, int X, int Y, TMyHelpProc AHelpProc,
                        int DefaultButton = NoDefaultButton);
int MyMessageDlg(const QString& MyCaption, const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                 const QString& HelpTopic, TMyHelpProc AHelpProc, int DefaultButton = NoDefaultButton);
