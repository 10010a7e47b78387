/*
 * Builds the checks, installer and window in the order the class declares them; the later ones are
 * handed the earlier ones.
 */
#include "install/Setup.h"

namespace owl {

Setup::Setup(SetupRoles roles, const std::string& bundlePath, std::string userName, SetupActions actions)
    : checks_(roles.tools, roles.clock, roles.preferences, hostSetupPaths(bundlePath)),
      installer_(roles.admin, roles.tools, checks_, std::move(userName)),
      window_(roles.view, roles.loop, roles.alerts, roles.preferences, checks_, installer_,
              std::move(actions)) {}

} // namespace owl
