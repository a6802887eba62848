# Runs at install time: makes the diary's folders and copies the shipped settings into the
# installed folder where they are not there yet. A settings file or a data folder that is already
# there is never touched, its modes included. What this makes is the user's alone: the diary's
# folders 0700, the settings (the password's hash) 0600. Expects lumidary_settings.
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
foreach(folder date date/notes date/notes/archive)
    if(NOT EXISTS "${prefix}/${folder}")
        file(MAKE_DIRECTORY "${prefix}/${folder}")
        file(CHMOD "${prefix}/${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    endif()
endforeach()
if(NOT EXISTS "${prefix}/lumidary.ini")
    file(COPY "${lumidary_settings}" DESTINATION "${prefix}"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
