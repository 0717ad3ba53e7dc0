# kovra_add_module(<target> [INSTALL] SCHEMAS <toml>...)
#
# Generates the C++ of the given schema descriptions (in start-up order) into the build tree and
# builds it, with the frame, as a shared library that exports exactly what the version script lists.
# The target's KOVRA_GENERATED_DIR holds module_facts.h: what the module builds at load time, for
# the tests that load it. INSTALL installs the library (into the kovraExtensionsTargets export set)
# and its generated headers; modules built for tests leave it out.

# kovra_list(<var> <script> <option> <argument>...): the files a writer names with <option>
# (--list-outputs, --list-inputs), one a line, as a list; a refused description stops the
# configuration.
function(kovra_list var script option)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${script} ${option} ${ARGN}
    OUTPUT_VARIABLE listed ERROR_VARIABLE problem RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${problem}")
  endif()
  string(STRIP "${listed}" listed)
  string(REPLACE "\n" ";" listed "${listed}")
  set(${var} ${listed} PARENT_SCOPE)
endfunction()

# What the generator's model is made from, for every rule that runs it: its own sources
# (KOVRA_GENERATOR_SOURCES), and the library's public headers it reads its catalogue from with the
# frame's list of facets (KOVRA_GENERATOR_CATALOGUE, as the generator names them).
file(GLOB KOVRA_GENERATOR_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/generator/*.py
     ${PROJECT_SOURCE_DIR}/generator/kovragen/*.py)
kovra_list(KOVRA_GENERATOR_CATALOGUE ${PROJECT_SOURCE_DIR}/generator/generate.py --list-inputs)

function(kovra_add_module target)
  cmake_parse_arguments(ARG "INSTALL" "" "SCHEMAS" ${ARGN})
  set(generator ${PROJECT_SOURCE_DIR}/generator/generate.py)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
  set(generator_sources ${KOVRA_GENERATOR_SOURCES})
  set(catalogue ${KOVRA_GENERATOR_CATALOGUE})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_SCHEMAS} ${catalogue})

  kovra_list(listed ${generator} --list-outputs ${ARG_SCHEMAS})
  set(outputs "")
  set(sources "")
  set(headers "")
  foreach(file IN LISTS listed)
    list(APPEND outputs ${out}/${file})
    if(file MATCHES "\\.cpp$")
      list(APPEND sources ${out}/${file})
    elseif(file MATCHES "^include/")
      list(APPEND headers ${file})
    endif()
  endforeach()

  # The generator removes the files of an earlier run it no longer lists (a schema taken out of the
  # module), so that no stale header stays on the include path or goes unnoticed by the install.
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${Python3_EXECUTABLE} ${generator} --out ${out} ${ARG_SCHEMAS}
    DEPENDS ${generator_sources} ${ARG_SCHEMAS} ${catalogue}
    COMMENT "Generating ${target} from its schema descriptions"
    VERBATIM)
  # A target of its own, so that generating waits for nothing but the configure step (the module's
  # link dependencies would otherwise be built first).
  add_custom_target(${target}_sources DEPENDS ${outputs})

  add_library(${target} SHARED ${sources} $<TARGET_OBJECTS:kovra_frame>)
  add_dependencies(${target} ${target}_sources)
  target_include_directories(${target}
    PUBLIC $<BUILD_INTERFACE:${out}/include> $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    PRIVATE ${out} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC kovraSDK PRIVATE kovra_warnings kovra_unloadable)
  # Get<Elem>s hands the library's Object* entries over as element-class pointers.
  target_compile_options(${target} PRIVATE -fno-strict-aliasing)
  # The version script is the authority over the export table; kovra_unloadable keeps the module
  # unloadable; -fno-plt makes each typed member call the library through its GOT entry, without
  # a PLT stub.
  target_compile_options(${target} PRIVATE -fno-plt)
  target_link_options(${target} PRIVATE -Wl,--no-undefined
                      -Wl,--version-script=${out}/kovraExtensions.map)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${out}/kovraExtensions.map)
  set_property(TARGET ${target} PROPERTY KOVRA_GENERATED_DIR ${out})
  # lib<target>.so.6 (the SONAME), with the unversioned name for linking and for dlopen.
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION}
                                             SOVERSION ${PROJECT_VERSION_MAJOR})

  if(ARG_INSTALL)
    # Installed next to the library, the module finds it there.
    set_property(TARGET ${target} PROPERTY INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${target} EXPORT kovraExtensionsTargets
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    foreach(header IN LISTS headers)
      string(REGEX REPLACE "^include/?" "" folder "${header}")
      get_filename_component(folder "${folder}" DIRECTORY)
      install(FILES ${out}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
    endforeach()
  endif()
endfunction()
