/*
 * Keeps one process-wide pointer to the installed interface; UI() hands out its target, or a
 * writer to standard error while the pointer is null.
 */
#include "support/UserInterface.h"

#include <cstdio>

namespace
{

class StandardErrorInterface : public UserInterface
{
  public:
    void ShowMessage(const QString& text) override
    {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
};

StandardErrorInterface g_default;
UserInterface* g_installed = nullptr;

} // namespace

void InstallUserInterface(UserInterface* ui)
{
    g_installed = ui;
}
UserInterface& UI()
{
    return g_installed ? *g_installed : g_default;
}
