/*
 * RunProgress::instance returns the implementation registered through setInstance, or else a
 * static silent default whose three methods ignore every call.
 */
#include "engine/RunProgress.h"

namespace {

class SilentProgress final : public RunProgress
{
public:
    void setProgressRange(int, int) override {}
    void setProgressPosition(int) override {}
    void setProgressVisible(bool) override {}
};

SilentProgress silent;
RunProgress* current = nullptr;

} // namespace

RunProgress& RunProgress::instance()
{
    return current ? *current : silent;
}

void RunProgress::setInstance(RunProgress* progress)
{
    current = progress;
}
