# Runs at install time, once the prefix is known (cmake --install --prefix, or /usr when
# CPack builds the packages): the files outside the prefix's bin/ and share/ follow the
# prefix. For a /usr install the configuration goes to /etc and the release folder to
# /var/lib, as Debian lays them out; for any other prefix both stay below it.
# Set by the caller: VELT_PACKAGING_SOURCE_DIR, VELT_PACKAGING_BINARY_DIR,
# VELT_INSTALL_PART (launcher or server) and VELT_STRIP (the strip program).
set(prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "/usr")
  set(sysconfdir "/etc")
  set(localstatedir "/var")
else()
  set(sysconfdir "${prefix}/etc")
  set(localstatedir "${prefix}/var")
endif()

if(VELT_INSTALL_PART STREQUAL "launcher")
  # Every user's session starts the launcher at login.
  file(INSTALL "${VELT_PACKAGING_SOURCE_DIR}/veltcontrol-autostart.desktop"
       DESTINATION "${sysconfdir}/xdg/autostart"
       RENAME veltcontrol.desktop)
  # The machine-wide drive C: that every user's launcher shares; velt-workstation lays
  # it out. The launcher reads /etc/velt/veltcontrol.conf only, so with another prefix
  # this file is an example.
  set(VELT_DRIVE_C "${localstatedir}/lib/veltcontrol/C")
  string(MD5 destination "$ENV{DESTDIR}|${prefix}|launcher")
  set(staged "${VELT_PACKAGING_BINARY_DIR}/installed/${destination}")
  configure_file("${VELT_PACKAGING_SOURCE_DIR}/veltcontrol.conf.in" "${staged}/veltcontrol.conf" @ONLY)
  file(INSTALL "${staged}/veltcontrol.conf" DESTINATION "${sysconfdir}/velt")
  file(REMOVE_RECURSE "${staged}")
  message(STATUS "Installing: $ENV{DESTDIR}${localstatedir}/lib/veltcontrol")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${localstatedir}/lib/veltcontrol")
elseif(VELT_INSTALL_PART STREQUAL "server")
  # The unit names the installed program and the configuration file.
  set(VELT_BINDIR "${prefix}/bin")
  set(VELT_SYSCONFDIR "${sysconfdir}")
  set(VELT_RELEASE_DIR "${localstatedir}/lib/velt-update-server/release")
  # One staging folder per destination, so that installs side by side (a package build
  # and a plain install) do not write each other's files.
  string(MD5 destination "$ENV{DESTDIR}|${prefix}")
  set(staged "${VELT_PACKAGING_BINARY_DIR}/installed/${destination}")
  configure_file("${VELT_PACKAGING_SOURCE_DIR}/velt-update-server.service.in"
                 "${staged}/velt-update-server.service" @ONLY)
  configure_file("${VELT_PACKAGING_SOURCE_DIR}/update-server.conf.in"
                 "${staged}/update-server.conf" @ONLY)
  file(INSTALL "${staged}/velt-update-server.service"
       DESTINATION "${prefix}/lib/systemd/system")
  file(INSTALL "${staged}/update-server.conf" DESTINATION "${sysconfdir}/velt")
  file(REMOVE_RECURSE "${staged}")
  # The release folder, empty until the first release is published into it.
  message(STATUS "Installing: $ENV{DESTDIR}${VELT_RELEASE_DIR}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${VELT_RELEASE_DIR}")
else()
  message(FATAL_ERROR "VELT_INSTALL_PART must be launcher or server, not '${VELT_INSTALL_PART}'")
endif()

# A stripped install (cmake --install --strip, and CPack's packages) strips the programs
# as Debian's dh_strip does: besides the symbols, the .comment and .note sections.
if(CMAKE_INSTALL_DO_STRIP AND VELT_STRIP)
  set(programs_launcher bin/VeltControl sbin/velt-workstation)
  set(programs_server bin/velt-update-server bin/velt-publish)
  foreach(program IN LISTS programs_${VELT_INSTALL_PART})
    set(file "$ENV{DESTDIR}${prefix}/${program}")
    execute_process(
      COMMAND "${VELT_STRIP}" --remove-section=.comment --remove-section=.note "${file}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot strip ${file}")
    endif()
  endforeach()
endif()
