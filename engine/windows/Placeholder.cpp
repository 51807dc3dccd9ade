// Keeps the library non-empty until its first window lands.
namespace {
[[maybe_unused]] constexpr int engineWindowsPlaceholder = 0;
}
