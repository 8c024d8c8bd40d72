// velt-workstation: lays out drive C: of a workstation for the launcher.
#include <cstdlib>
#include <iostream>

#include "app/workstation_args.h"
#include "app/workstation_group.h"
#include "app/workstation_layout.h"
#include "platform/file_group.h"
#include "platform/winpath.h"

int main(int argc, char** argv) {
    using namespace velt::app;
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    WorkstationCommand command;
    try {
        command = ParseWorkstationArgs(args);
    } catch (const WorkstationUsageError& e) {
        std::cerr << "velt-workstation: " << e.what() << "\nsee velt-workstation --help\n";
        return 2;
    }
    if (command.help) {
        std::cout << kWorkstationUsage;
        return 0;
    }
    if (command.version) {
        std::cout << "velt-workstation " VELT_VERSION "\n";
        return 0;
    }
    // Everything below maps the launcher's Windows paths onto the chosen drive.
    if (command.drive) velt::platform::SetDriveRoot(*command.drive);
    try {
        const std::filesystem::path root = velt::platform::DriveRoot();
        for (const std::string& file : LayOutWorkstation(command.layout, command.force))
            std::cout << "wrote " << file << '\n';
        if (command.layout.group) ShareDriveWithGroup(root, *command.layout.group);
        std::cout << "drive C: is " << root.string() << '\n';
        if (!command.layout.group && velt::platform::RunsAsSuperuser())
            std::cerr << "velt-workstation: only root can write this drive; give --group GROUP so that "
                         "the users' launchers can update it\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "velt-workstation: " << e.what() << '\n';
        return 1;
    }
}
