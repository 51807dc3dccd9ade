#include "foundation/windows/TypingLimit.h"

#include <QLineEdit>
#include <QValidator>

namespace {

// The edit's validator. A text the program set is not "modified" (setText clears the flag
// before the validator sees the text), so it passes whatever its length; the user's edits
// are modified and may not grow a text beyond the limit or beyond the length it last had.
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
        if (input.size() > m_limit && input.size() > m_length && m_edit->isModified())
            return Invalid;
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
    QLineEdit* m_edit;
    qsizetype m_limit;
    QValidator* m_inner;
    mutable qsizetype m_length;
};

} // namespace

void SetTypingLimit(QLineEdit* edit, int maxTyped, QValidator* inner)
{
    edit->setValidator(new TypingLimit(edit, maxTyped, inner));
}
