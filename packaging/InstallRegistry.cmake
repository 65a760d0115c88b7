# Run at install time (install(SCRIPT)): writes the installation's registry stand-in, whose
# "SystemPath" names the installed system directory under the prefix the installation is made
# for (also when the prefix is given only to `cmake --install --prefix`, and for a package,
# which is staged under DESTDIR).
set(system_dir "${CMAKE_INSTALL_PREFIX}/share/ostracal/system/")
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/ostracal/registry")
message(STATUS "Installing: ${target}")
file(WRITE "${target}"
"# The registry of this OSTRACAL installation, read when OSTRA_REGISTRY is not set and the machine
# has no /etc/ostracal/registry. \"SystemPath\" is the analyzer's system directory: the program's
# current directory, where it reads the fixture's monitor image OSTRACAL.hex and writes the module
# logs (so whoever runs the program needs to be able to write there).
[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\OstraR7]
\"SystemPath\"=sz:${system_dir}
")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
