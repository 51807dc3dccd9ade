#include "foundation/windows/MessageForm.h"
#include "foundation/windows/WindowPlacement.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

constexpr int ButtonKinds = mbClose + 1;

const char* const buttonNames[ButtonKinds] = {"Yes",    "No",  "OK",      "Cancel",   "Abort", "Retry",
                                              "Ignore", "All", "NoToAll", "YesToAll", "Help",  "Close"};
const char* const buttonCaptions[ButtonKinds] = {"&Yes",    "&No",  "OK",         "Cancel",      "&Abort", "&Retry",
                                                 "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help",  nullptr};
const int modalResults[ButtonKinds] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0, 11};

int mulDiv(int number, int numerator, int denominator)
{
    // Rounded like Windows' MulDiv.
    const qint64 p = qint64(number) * numerator;
    return static_cast<int>((p + (p >= 0 ? denominator / 2 : -denominator / 2)) / denominator);
}

QStyle::StandardPixmap iconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case mtError:
        return QStyle::SP_MessageBoxCritical;
    case mtInformation:
        return QStyle::SP_MessageBoxInformation;
    default:
        return QStyle::SP_MessageBoxQuestion;
    }
}

// What the icon says to assistive technology, which cannot see it.
QString iconName(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QStringLiteral("Warning");
    case mtError:
        return QStringLiteral("Error");
    case mtInformation:
        return QStringLiteral("Information");
    default:
        return QStringLiteral("Question");
    }
}

// A carriage return breaks a line in the program's texts.
QString displayText(const QString& text)
{
    QString r = text;
    r.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    r.replace(u'\r', u'\n');
    return r;
}

// The most lines one word may take in the box: enough for any path of the usual lengths.
constexpr int MostLinesOfAWord = 4;

// Lets a word wider than `width` (a long path or file name) break anywhere, by a zero-width
// space between its characters: word wrapping alone would make the box as wide as the word,
// up to the whole screen. Other words still break at their spaces only. A word longer than
// MostLinesOfAWord lines (a path of thousands of bytes) loses its middle to an ellipsis, so that
// the box stays as compact as the others; Ctrl+C still copies the text whole.
QString breakableText(const QString& text, const QFontMetrics& fm, int width)
{
    static const QRegularExpression words(QStringLiteral("[^\\s]+"));
    // A line broken inside a word may leave up to a character's width unused.
    const int mostWordWidth = MostLinesOfAWord * std::max(width - fm.maxWidth(), width / 2);
    QString r;
    qsizetype done = 0;
    for (auto it = words.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (fm.horizontalAdvance(m.captured()) <= width)
            continue;
        r += QStringView(text).mid(done, m.capturedStart() - done);
        const QString word = fm.elidedText(m.captured(), Qt::ElideMiddle, mostWordWidth);
        for (qsizetype i = 0; i < word.size(); ++i) {
            r += word.at(i);
            const bool pairStart = word.at(i).isHighSurrogate();
            if (!pairStart && i + 1 < word.size())
                r += QChar(0x200B);
        }
        done = m.capturedEnd();
    }
    if (done == 0)
        return text;
    r += QStringView(text).mid(done);
    return r;
}

} // namespace

QString GetButtonCaption(TMsgDlgBtn MsgDlgBtn)
{
    if (MsgDlgBtn < 0 || MsgDlgBtn >= ButtonKinds || !buttonCaptions[MsgDlgBtn])
        throw std::logic_error("Unexpected MsgDlgBtn in GetButtonCaption.");
    return QString::fromLatin1(buttonCaptions[MsgDlgBtn]);
}

QString GetButtonName(TMsgDlgBtn MsgDlgBtn)
{
    return QString::fromLatin1(buttonNames[MsgDlgBtn]);
}

int GetModalResult(TMsgDlgBtn MsgDlgBtn)
{
    return modalResults[MsgDlgBtn];
}

QPoint GetAveCharSize(const QFontMetrics& Metrics)
{
    QString letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c)
        letters += QLatin1Char(c);
    return QPoint(Metrics.horizontalAdvance(letters) / 52, Metrics.height());
}

QString FixAmpersand(const QString& s)
{
    QString r = s;
    r.replace(u'&', QStringLiteral("&&"));
    return r;
}

TMessageForm::TMessageForm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

QString TMessageForm::GetFormText() const
{
    const QString divider = QString(27, u'-') + QStringLiteral("\r\n");
    QString buttons;
    for (QObject* child : children()) {
        if (auto* button = qobject_cast<QPushButton*>(child))
            buttons += button->text().remove(u'&') + QStringLiteral("   ");
    }
    return divider + windowTitle() + QStringLiteral("\r\n") + divider + m_text + QStringLiteral("\r\n") + divider +
           buttons + QStringLiteral("\r\n") + divider;
}

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
        QApplication::beep();
        QGuiApplication::clipboard()->setText(GetFormText());
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMessageForm::reject()
{
    // Esc and the window's close button press the cancel button; without one the box stays.
    if (m_cancelButton)
        m_cancelButton->click();
}

void TMessageForm::HelpButtonClick()
{
    if (HelpProc)
        HelpProc(HelpTopic);
}

namespace {

// The box's measures in dialog units of its font: margins, spacings and the least size of a
// button.
struct BoxMeasures
{
    int horzMargin, vertMargin, horzSpacing, vertSpacing, buttonWidth, buttonHeight, buttonSpacing;
};

BoxMeasures measuresOf(const QFontMetrics& fm)
{
    QString letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c)
        letters += QLatin1Char(c);
    const int X = (fm.horizontalAdvance(letters) / 26 + 1) / 2;
    const int Y = GetAveCharSize(fm).y();
    return {mulDiv(8, X, 4),  mulDiv(8, Y, 8),  mulDiv(10, X, 4), mulDiv(10, Y, 8),
            mulDiv(50, X, 4), mulDiv(14, Y, 8), mulDiv(4, X, 4)};
}

// The icon of the box's kind (none for a custom box) and beside it the text, wrapped at
// `textWidth`.
QLayout* makeIconAndText(TMessageForm* form, TMsgDlgType DlgType, const QString& text, int textWidth, int spacing)
{
    auto* iconText = new QHBoxLayout;
    iconText->setSpacing(spacing);
    if (DlgType != mtCustom) {
        auto* image = new QLabel(form);
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(form->style()->standardIcon(iconOf(DlgType)).pixmap(32, 32));
        image->setFixedSize(32, 32);
        image->setAccessibleName(iconName(DlgType));
        iconText->addWidget(image, 0, Qt::AlignTop);
    }
    auto* message = new QLabel(form);
    message->setObjectName(QStringLiteral("Message"));
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    message->setText(text);
    message->setFixedWidth(textWidth);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    iconText->addWidget(message, 0, Qt::AlignTop);
    iconText->addStretch(1);
    form->Message = message;
    return iconText;
}

// A button of each kind in `Buttons`, in kind order, each ending the box with its result (Help
// opens the manual instead). The one of `DefaultButton` is the default; Esc presses Cancel, else
// No, else OK. `width` grows to the widest button's need.
QList<QPushButton*> makeButtons(TMessageForm* form, TMsgDlgButtons Buttons, int DefaultButton, int& width)
{
    TMsgDlgBtn cancelKind = mbOK;
    if (Buttons & MsgDlgButton(mbCancel))
        cancelKind = mbCancel;
    else if (Buttons & MsgDlgButton(mbNo))
        cancelKind = mbNo;

    QList<QPushButton*> buttons;
    for (int b = 0; b < ButtonKinds; ++b) {
        if (!(Buttons & (1u << b)))
            continue;
        const auto kind = TMsgDlgBtn(b);
        auto* button = new QPushButton(GetButtonCaption(kind), form);
        button->setObjectName(GetButtonName(kind));
        // In a box with a default button, Enter presses the button that has the focus, as a
        // click on it would (never the default's answer for another button's); a box without
        // one leaves Enter to nobody.
        button->setAutoDefault(DefaultButton >= 0 && DefaultButton < ButtonKinds &&
                               (Buttons & (1u << DefaultButton)) != 0);
        width = std::max({width, button->sizeHint().width(),
                          form->fontMetrics().horizontalAdvance(GetButtonCaption(kind).remove(u'&')) + 8});
        buttons << button;
        if (b == DefaultButton)
            button->setDefault(true);
        if (kind == cancelKind)
            form->setCancelButton(button);
        if (kind == mbHelp) {
            QObject::connect(button, &QPushButton::clicked, form, &TMessageForm::HelpButtonClick);
        } else {
            const int result = GetModalResult(kind);
            QObject::connect(button, &QPushButton::clicked, form, [form, result] { form->done(result); });
        }
    }
    return buttons;
}

// All buttons of one width in one row, centred; where the screen is too narrow for the row (a
// large font or scale), in as many rows as it takes.
QLayout* makeButtonRows(TMessageForm* form, const QList<QPushButton*>& buttons, const BoxMeasures& m)
{
    auto* rows = new QVBoxLayout;
    rows->setSpacing(m.buttonSpacing);
    const int room = WindowRoom(form).width() - 2 * m.horzMargin;
    const int perRow = std::max(1, (room + m.buttonSpacing) / (m.buttonWidth + m.buttonSpacing));
    for (qsizetype first = 0; first < buttons.size(); first += perRow) {
        auto* row = new QHBoxLayout;
        row->setSpacing(m.buttonSpacing);
        row->addStretch(1);
        for (QPushButton* button : buttons.mid(first, perRow)) {
            button->setFixedSize(m.buttonWidth, std::max(m.buttonHeight, button->sizeHint().height()));
            row->addWidget(button);
        }
        row->addStretch(1);
        rows->addLayout(row);
    }
    return rows;
}

} // namespace

TMessageForm* MyCreateMessageDialog(const QString& MyCaption, const QString& Msg, TMsgDlgType DlgType,
                                    TMsgDlgButtons Buttons, int DefaultButton)
{
    auto* form = new TMessageForm(QApplication::activeWindow());
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->setFont(QApplication::font("QMessageBox"));
    form->setLayoutDirection(QGuiApplication::layoutDirection());
    form->setWindowTitle(MyCaption);
    const QFontMetrics fm(form->font());
    BoxMeasures measures = measuresOf(fm);

    // The text wraps at half the screen's width; a word wider than that breaks anywhere. Qt's
    // labels show "&" as itself, so the text goes in unchanged (FixAmpersand is what a label that
    // marks access keys would need).
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(1024, 768);
    const QString text = breakableText(displayText(Msg), fm, screenSize.width() / 2);
    const QRect textRect =
        fm.boundingRect(QRect(0, 0, screenSize.width() / 2, 0), Qt::TextWordWrap | Qt::TextExpandTabs, text);

    // The icon and the text side by side, the buttons centred below them.
    auto* boxLayout = new QVBoxLayout(form);
    boxLayout->setContentsMargins(measures.horzMargin, measures.vertMargin, measures.horzMargin, measures.vertMargin);
    boxLayout->setSpacing(measures.vertSpacing);
    boxLayout->addLayout(makeIconAndText(form, DlgType, text, textRect.right() + 1, measures.horzSpacing));
    form->setMessageText(Msg);
    const QList<QPushButton*> buttons = makeButtons(form, Buttons, DefaultButton, measures.buttonWidth);
    boxLayout->addLayout(makeButtonRows(form, buttons, measures));

    const int width = boxLayout->totalMinimumSize().width();
    form->setFixedSize(width, boxLayout->totalHeightForWidth(width));
    boxLayout->activate(); // the controls take their places before the box is shown
    FixWindowSize(form);
    form->move(screenSize.width() / 2 - form->width() / 2, screenSize.height() / 2 - form->height() / 2);
    for (QPushButton* button : buttons) {
        if (button->isDefault())
            button->setFocus();
    }
    return form;
}

TMessageForm* MyCreateMessageDialog(const QString& MyCaption, const QString& Msg, TMsgDlgType DlgType,
                                    TMsgDlgButtons Buttons)
{
    int def = NoDefaultButton;
    if (Buttons & MsgDlgButton(mbOK))
        def = mbOK;
    else if (Buttons & MsgDlgButton(mbYes))
        def = mbYes;
    else if (Buttons & MsgDlgButton(mbRetry))
        def = mbRetry;
    return MyCreateMessageDialog(MyCaption, Msg, DlgType, Buttons, def);
}

int MyMessageDlgPosHelp(const QString& MyCaption, const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                        const QString& HelpTopic, int X, int Y, TMyHelpProc AHelpProc, int DefaultButton)
{
    std::unique_ptr<TMessageForm> form(DefaultButton == NoDefaultButton
                                           ? MyCreateMessageDialog(MyCaption, Msg, DlgType, Buttons)
                                           : MyCreateMessageDialog(MyCaption, Msg, DlgType, Buttons, DefaultButton));
    form->HelpTopic = HelpTopic;
    form->HelpProc = AHelpProc;
    if (X >= 0)
        form->move(X, form->y());
    if (Y >= 0)
        form->move(form->x(), Y);
    return form->exec();
}

int MyMessageDlg(const QString& MyCaption, const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                 const QString& HelpTopic, TMyHelpProc AHelpProc, int DefaultButton)
{
    return MyMessageDlgPosHelp(MyCaption, Msg, DlgType, Buttons, HelpTopic, -1, -1, AHelpProc, DefaultButton);
}
