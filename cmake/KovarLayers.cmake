# What every target declares, written out for tools/checklayers: a target may include the
# headers of the libraries it links and of their PUBLIC dependencies, nothing else.

# All targets defined in dir and the folders below it.
function(kovar_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        kovar_collect_targets(${sub} subtargets)
        list(APPEND targets ${subtargets})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# kovar_write_layers(file): one line per fact, "key<TAB>value", each target's facts after
# its "target" line. Called once every target of the tree exists.
function(kovar_write_layers file)
    kovar_collect_targets(${PROJECT_SOURCE_DIR} targets)
    set(text "")
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(dir ${target} SOURCE_DIR)
        string(APPEND text "target\t${target}\t${type}\t${dir}\n")
        foreach(key_property source:SOURCES link:LINK_LIBRARIES
                interface:INTERFACE_LINK_LIBRARIES include:INCLUDE_DIRECTORIES
                include:INTERFACE_INCLUDE_DIRECTORIES)
            string(REPLACE ":" ";" key_property ${key_property})
            list(GET key_property 0 key)
            list(GET key_property 1 property)
            get_target_property(values ${target} ${property})
            if(NOT values)
                continue()
            endif()
            foreach(value ${values})
                if(key STREQUAL "source" AND NOT IS_ABSOLUTE ${value})
                    set(value ${dir}/${value})
                endif()
                string(APPEND text "${key}\t${value}\n")
            endforeach()
        endforeach()
    endforeach()
    file(WRITE ${file} "${text}")
endfunction()
