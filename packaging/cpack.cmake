# The Debian packages, one per install component: `cpack -G DEB` in a build
# tree configured with CMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "Orvane developers")
set(CPACK_PACKAGE_CONTACT "${ORVANE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# No package-wide summary: CPack would put it before each package's own
# description, whose first line is that package's synopsis.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${ORVANE_PACKAGED})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Dependencies on system libraries come from the binaries themselves; the
# simulated board's library is found in its private folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${ORVANE_INSTALL_DRIVERDIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(same_version "(= ${PROJECT_VERSION})")

foreach(component ${ORVANE_PACKAGES})
  string(TOUPPER ${component} c)
  set(CPACK_DEBIAN_${c}_PACKAGE_NAME ${component})
endforeach()

set(CPACK_DEBIAN_ORVANE_PACKAGE_SECTION electronics)
# The icons are SVG, drawn by Qt's SVG plugins, which no binary links.
set(CPACK_DEBIAN_ORVANE_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_ORVANE_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk, qt6-translations-l10n, dbus-user-session | dbus-x11")
set(CPACK_DEBIAN_ORVANE_DESCRIPTION
"multi-channel function and arbitrary waveform generator
Orvane generates waveforms on analog output boards: up to 16 channels of
sine, constant, triangle, ramp, square, noise or arbitrary data, with
bursts, sweeps, triggers and a repeat count. It computes and draws the
output buffer, programs the board through its driver and starts and stops
the output. Set-ups are kept as settings files, samples as CSV.
.
This package holds the desktop program orvane, the headless orvane-cli,
the simulated board that stands in for a real one, the D-Bus activation
of the automation server, and the manual pages.")

set(CPACK_DEBIAN_LIBORVANE-API1_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBORVANE-API1_PACKAGE_RECOMMENDS orvane)
set(CPACK_DEBIAN_LIBORVANE-API1_DESCRIPTION
"C library to drive the Orvane waveform generator
liborvane_api puts plain C functions with numeric result codes and error
texts in English and Japanese in front of Orvane's automation interface on
the D-Bus session bus. The bus starts Orvane when a client needs it.")

set(CPACK_DEBIAN_LIBORVANE-API-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBORVANE-API-DEV_PACKAGE_DEPENDS "liborvane-api1 ${same_version}")
set(CPACK_DEBIAN_LIBORVANE-API-DEV_DESCRIPTION
"C library to drive the Orvane waveform generator - development files
liborvane_api puts plain C functions with numeric result codes and error
texts in front of Orvane's automation interface on the D-Bus session bus.
.
This package holds the header, the pkg-config file orvane_api.pc, the
link to the shared library, the manual page and an example client.")

set(CPACK_DEBIAN_PYTHON3-ORVANE_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON3-ORVANE_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON3-ORVANE_PACKAGE_DEPENDS "python3:any, liborvane-api1 (>= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_PYTHON3-ORVANE_DESCRIPTION
"Python binding of the Orvane waveform generator's C library
The module orvane_api calls liborvane_api, the C library in front of
Orvane's automation interface on the D-Bus session bus, from Python 3.")

include(CPack)
