# Which folders each layer's sources may include from. An include path only decides where a name
# is looked up; a relative include ("../shell/Shell.h") or a folder named from the root gets past
# any of them, so the sources themselves are read.
#
#   cmake -DROOT=<project root> -P LayerIncludes.cmake    checks the tree
#   cmake -DSCRATCH=<scratch folder> -P LayerIncludes.cmake    checks the check on small trees
cmake_minimum_required(VERSION 3.25)

set(layers store platform wording shell screens console passwd diarytool)
set(may_use_store store)
set(may_use_platform platform store)
set(may_use_wording wording store)
set(may_use_shell shell wording platform store)
set(may_use_screens screens shell wording platform store)
set(may_use_console console wording store)
set(may_use_passwd passwd console wording store)
set(may_use_diarytool diarytool console wording store)

# Every include in the layers' sources that names a folder its layer may not use, as
# "<file>: <include>", in <out>. Fails outright on a layer folder without sources, so a moved
# tree cannot pass by holding nothing to read.
function(layer_include_faults root out)
    set(faults "")
    file(GLOB root_entries LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
    set(project_folders "")
    foreach(entry IN LISTS root_entries)
        if(IS_DIRECTORY "${root}/${entry}")
            list(APPEND project_folders "${entry}")
        endif()
    endforeach()
    foreach(layer IN LISTS layers)
        file(GLOB_RECURSE sources RELATIVE "${root}"
            "${root}/${layer}/*.cpp" "${root}/${layer}/*.h" "${root}/${layer}/*.c"
            "${root}/${layer}/*.hpp" "${root}/${layer}/*.inl")
        if(NOT sources)
            message(FATAL_ERROR "${root}/${layer}: no sources to read")
        endif()
        foreach(source IN LISTS sources)
            file(STRINGS "${root}/${source}" lines ENCODING UTF-8 REGEX "^[ \t]*#[ \t]*include")
            foreach(line IN LISTS lines)
                if(NOT line MATCHES "^[ \t]*#[ \t]*include(_next)?[ \t]*([<\"])([^>\"]*)[>\"]")
                    continue()
                endif()
                set(quoted "${CMAKE_MATCH_2}")
                set(name "${CMAKE_MATCH_3}")
                string(REGEX REPLACE "^(\\./)+" "" name "${name}")
                string(REPLACE "\\" "/" name "${name}")
                set(folder "")
                if(name MATCHES "(^|/)\\.\\.(/|$)")
                    set(folder "..")
                elseif(name MATCHES "^([^/]+)/")
                    set(first "${CMAKE_MATCH_1}")
                    get_filename_component(own "${source}" DIRECTORY)
                    # A quoted name is looked up beside the including file first.
                    if(NOT (quoted STREQUAL "\"" AND EXISTS "${root}/${own}/${name}")
                       AND first IN_LIST project_folders)
                        set(folder "${first}")
                    endif()
                endif()
                if(folder AND NOT folder IN_LIST may_use_${layer})
                    list(APPEND faults "${source}: ${line}")
                endif()
            endforeach()
        endforeach()
    endforeach()
    set(${out} "${faults}" PARENT_SCOPE)
endfunction()

if(DEFINED ROOT)
    layer_include_faults("${ROOT}" faults)
    if(faults)
        list(JOIN faults "\n  " text)
        message(FATAL_ERROR "includes of folders these layers may not use:\n  ${text}")
    endif()
    message(STATUS "every layer includes only the folders it may use")
elseif(DEFINED SCRATCH)
    # Each case: the layer, the include line written into one of its files, and whether the
    # check must refuse it.
    set(cases
        "store|#include \"shell/Shell.h\"|refused"
        "store|#include \"../shell/Shell.h\"|refused"
        "store|#include \"../store/Files.h\"|refused"
        "store|#include \"./../shell/Shell.h\"|refused"
        "store|#include \"..\\shell\\Shell.h\"|refused"
        "store|#include <shell/Shell.h>|refused"
        "store|  #  include   \"shell/Shell.h\"|refused"
        "platform|#include \"wording/Messages.h\"|refused"
        "platform|#include \"store/Files.h\"|allowed"
        "wording|#include \"shell/Shell.h\"|refused"
        "shell|#include \"screens/Form1.h\"|refused"
        "screens|#include \"tests/ProgramFixture.h\"|refused"
        "passwd|#include \"shell/Shell.h\"|refused"
        "passwd|#include \"platform/Platform.h\"|refused"
        "console|#include \"shell/Shell.h\"|refused"
        "console|#include \"platform/Platform.h\"|refused"
        "console|#include \"passwd/Unit.h\"|refused"
        "console|#include \"diarytool/Unit.h\"|refused"
        "diarytool|#include \"shell/Shell.h\"|refused"
        "diarytool|#include \"platform/Platform.h\"|refused"
        "diarytool|#include \"passwd/Unit.h\"|refused"
        "diarytool|#include \"console/Console.h\"|allowed"
        "diarytool|#include \"store/Diary.h\"|allowed"
        "store|#include \"console/Console.h\"|refused"
        "platform|#include \"console/Console.h\"|refused"
        "wording|#include \"console/Console.h\"|refused"
        "shell|#include \"console/Console.h\"|refused"
        "screens|#include \"console/Console.h\"|refused"
        "store|#include \"Files.h\"|allowed"
        "store|#include \"store/Files.h\"|allowed"
        "store|#include <QString>|allowed"
        "store|#include <sys/stat.h>|allowed"
        "shell|#include \"store/Files.h\"|allowed"
        "screens|#include \"wording/Messages.h\"|allowed"
        "screens|#include \"shell/Shell.h\"|allowed"
        "passwd|#include \"wording/Messages.h\"|allowed"
        "passwd|#include \"store/Settings.h\"|allowed"
        "passwd|#include \"console/Console.h\"|allowed"
        "console|#include \"wording/Messages.h\"|allowed"
        "console|#include \"store/Settings.h\"|allowed"
    )
    set(failed "")
    set(index 0)
    foreach(case IN LISTS cases)
        string(REPLACE "|" ";" fields "${case}")
        list(GET fields 0 layer)
        list(GET fields 1 line)
        list(GET fields 2 expected)
        math(EXPR index "${index} + 1")
        set(tree "${SCRATCH}/${index}")
        file(REMOVE_RECURSE "${tree}")
        foreach(folder IN LISTS layers ITEMS tests)
            file(WRITE "${tree}/${folder}/Unit.h" "#pragma once\n")
        endforeach()
        file(WRITE "${tree}/${layer}/Probe.cpp" "#include \"Unit.h\"\n${line}\n")
        layer_include_faults("${tree}" faults)
        if(faults)
            set(found refused)
        else()
            set(found allowed)
        endif()
        if(NOT found STREQUAL expected)
            list(APPEND failed "${layer}: '${line}' ${found}, should be ${expected}")
        endif()
    endforeach()
    file(REMOVE_RECURSE "${SCRATCH}")
    if(failed)
        list(JOIN failed "\n  " text)
        message(FATAL_ERROR "the include check judged wrongly:\n  ${text}")
    endif()
    list(LENGTH cases count)
    message(STATUS "the include check judged all ${count} cases")
else()
    message(FATAL_ERROR "give -DROOT=<project root> or -DSCRATCH=<scratch folder>")
endif()
