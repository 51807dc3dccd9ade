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

TMessageForm* MyCreateMessageDialog(const QString& MyCaption, const QString& Msg, TMsgDlgType DlgType,
                                    TMsgDlgButtons Buttons, int DefaultButton)
{
    // Qt's labels show "&" as itself, so the text goes in unchanged (FixAmpersand is what a
    // label that marks access keys would need).
    QString text = displayText(Msg);
    auto* form = new TMessageForm(QApplication::activeWindow());
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->setFont(QApplication::font("QMessageBox"));
    form->setLayoutDirection(QGuiApplication::layoutDirection());
    const QFontMetrics fm(form->font());

    // Dialog units.
    const QPoint ave = GetAveCharSize(fm);
    QString letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c)
        letters += QLatin1Char(c);
    const int X = (fm.horizontalAdvance(letters) / 26 + 1) / 2;
    const int Y = ave.y();
    const int horzMargin = mulDiv(8, X, 4);
    const int vertMargin = mulDiv(8, Y, 8);
    const int horzSpacing = mulDiv(10, X, 4);
    const int vertSpacing = mulDiv(10, Y, 8);
    int buttonWidth = mulDiv(50, X, 4);
    for (int b = 0; b < ButtonKinds; ++b) {
        if (!(Buttons & (1u << b)))
            continue;
        buttonWidth = std::max(buttonWidth, fm.horizontalAdvance(GetButtonCaption(TMsgDlgBtn(b)).remove(u'&')) + 8);
    }
    const int buttonHeight = mulDiv(14, Y, 8);
    const int buttonSpacing = mulDiv(4, X, 4);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(1024, 768);
    text = breakableText(text, fm, screenSize.width() / 2);
    const QRect textRect =
        fm.boundingRect(QRect(0, 0, screenSize.width() / 2, 0), Qt::TextWordWrap | Qt::TextExpandTabs, text);
    const bool hasIcon = DlgType != mtCustom;
    form->setWindowTitle(MyCaption);

    // The icon and the text side by side, the buttons centred below them.
    auto* iconText = new QHBoxLayout;
    iconText->setSpacing(horzSpacing);
    if (hasIcon) {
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
    message->setFixedWidth(textRect.right() + 1);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    iconText->addWidget(message, 0, Qt::AlignTop);
    iconText->addStretch(1);
    form->Message = message;
    form->setMessageText(Msg);

    TMsgDlgBtn cancelKind = mbOK;
    if (Buttons & MsgDlgButton(mbCancel))
        cancelKind = mbCancel;
    else if (Buttons & MsgDlgButton(mbNo))
        cancelKind = mbNo;

    QList<QPushButton*> buttons;
    QPushButton* focus = nullptr;
    for (int b = 0; b < ButtonKinds; ++b) {
        if (!(Buttons & (1u << b)))
            continue;
        const auto kind = TMsgDlgBtn(b);
        auto* button = new QPushButton(GetButtonCaption(kind), form);
        button->setObjectName(GetButtonName(kind));
        button->setAutoDefault(false);
        buttonWidth = std::max(buttonWidth, button->sizeHint().width());
        buttons << button;
        if (b == DefaultButton) {
            button->setDefault(true);
            focus = button;
        }
        if (kind == cancelKind)
            form->setCancelButton(button);
        if (kind == mbHelp) {
            QObject::connect(button, &QPushButton::clicked, form, &TMessageForm::HelpButtonClick);
        } else {
            const int result = GetModalResult(kind);
            QObject::connect(button, &QPushButton::clicked, form, [form, result] { form->done(result); });
        }
    }

    // All buttons of one width in one row, in kind order; where the screen is too narrow for the
    // row (a large font or scale), in as many rows as it takes.
    auto* boxLayout = new QVBoxLayout(form);
    boxLayout->setContentsMargins(horzMargin, vertMargin, horzMargin, vertMargin);
    boxLayout->setSpacing(vertSpacing);
    boxLayout->addLayout(iconText);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(buttonSpacing);
    boxLayout->addLayout(rows);
    const int room = WindowRoom(form).width() - 2 * horzMargin;
    const int perRow = std::max(1, (room + buttonSpacing) / (buttonWidth + buttonSpacing));
    for (qsizetype first = 0; first < buttons.size(); first += perRow) {
        auto* row = new QHBoxLayout;
        row->setSpacing(buttonSpacing);
        row->addStretch(1);
        for (QPushButton* button : buttons.mid(first, perRow)) {
            button->setFixedSize(buttonWidth, std::max(buttonHeight, button->sizeHint().height()));
            row->addWidget(button);
        }
        row->addStretch(1);
        rows->addLayout(row);
    }
    const int width = boxLayout->totalMinimumSize().width();
    form->setFixedSize(width, boxLayout->totalHeightForWidth(width));
    boxLayout->activate(); // the controls take their places before the box is shown
    FixWindowSize(form);
    form->move(screenSize.width() / 2 - form->width() / 2, screenSize.height() / 2 - form->height() / 2);

    if (focus)
        focus->setFocus();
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
