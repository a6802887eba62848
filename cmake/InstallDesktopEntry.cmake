# Runs at install time: writes the desktop entry into the installed folder, pointing at the
# program and icon where they now lie. Expects lumidary_desktop_in and PROJECT_VERSION.
get_filename_component(installed "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(program "${installed}/lumidary")

# Exec takes the program in double quotes with " ` $ \ escaped; every value then has its
# backslashes doubled, and a percent sign stands for a field code unless doubled.
string(REPLACE "\\" "\\\\" quoted "${program}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "\\" "\\\\" LUMIDARY_EXEC "\"${quoted}\"")
string(REPLACE "%" "%%" LUMIDARY_EXEC "${LUMIDARY_EXEC}")
string(REPLACE "\\" "\\\\" LUMIDARY_TRY_EXEC "${program}")
string(REPLACE "\\" "\\\\" LUMIDARY_ICON "${installed}/lumidary.png")

set(entry "$ENV{DESTDIR}${installed}/lumidary.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${lumidary_desktop_in}" "${entry}" @ONLY)
