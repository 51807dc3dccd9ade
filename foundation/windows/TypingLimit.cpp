#include "foundation/windows/TypingLimit.h"

#include "foundation/UserInterface.h"

#include <QLineEdit>
#include <QToolTip>
#include <QValidator>

namespace {

// The edit's validator. A text the program set is not "modified" (setText clears the flag
// before the validator sees the text), so it passes whatever its length; the user's edits
// are modified and may not grow a text beyond the limit or beyond the length it last had.
// An edit refused for its length (typed or pasted) is signalled as the desktop does: a beep,
// and a tool tip under the field that gives the limit.
class TypingLimit final : public QValidator
{
public:
    TypingLimit(QLineEdit* edit, int limit, QValidator* inner)
        : QValidator(edit), m_edit(edit), m_limit(limit), m_inner(inner), m_length(edit->text().size())
    {
        if (m_inner)
            m_inner->setParent(this);
    }

    State validate(QString& input, int& pos) const override
    {
        if (input.size() > m_limit && input.size() > m_length && m_edit->isModified()) {
            signalRefusal();
            return Invalid;
        }
        const State state = m_inner ? m_inner->validate(input, pos) : Acceptable;
        // The edit keeps every text that is not refused: the next edit is measured against it.
        if (state != Invalid)
            m_length = input.size();
        return state;
    }

    void fixup(QString& input) const override
    {
        if (m_inner)
            m_inner->fixup(input);
    }

private:
    // Once the edit has put its text back: the sign comes after the refusal, once for each.
    void signalRefusal() const
    {
        if (m_signalling)
            return;
        m_signalling = true;
        QMetaObject::invokeMethod(
            const_cast<TypingLimit*>(this),
            [this] {
                m_signalling = false;
                UserInterface::instance().beep();
                if (m_edit->isVisible())
                    QToolTip::showText(m_edit->mapToGlobal(QPoint(0, m_edit->height())),
                                       QStringLiteral("This field holds at most %1 characters.").arg(m_limit), m_edit);
            },
            Qt::QueuedConnection);
    }

    QLineEdit* m_edit;
    qsizetype m_limit;
    QValidator* m_inner;
    mutable qsizetype m_length;
    mutable bool m_signalling = false;
};

} // namespace

void SetTypingLimit(QLineEdit* edit, int maxTyped, QValidator* inner)
{
    edit->setValidator(new TypingLimit(edit, maxTyped, inner));
}
