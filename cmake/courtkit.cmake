# Helpers shared by every subsystem's CMakeLists.

include(GNUInstallDirs)
set_property(GLOBAL PROPERTY COURTKIT_INSTALLED_TARGETS "")
# Where the sample content is installed, under the prefix.
set(COURTKIT_CONTENT_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/courtkit/content)

function(courtkit_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  endif()
endfunction()

# courtkit_add_library(<sub> SOURCES ... [DEPENDS ...])
# Makes the static library courtkit_<sub> (alias courtkit::<sub>) with the public headers of
# include/ and registers it for installation.
function(courtkit_add_library sub)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  set(target courtkit_${sub})
  add_library(${target} STATIC ${ARG_SOURCES})
  add_library(courtkit::${sub} ALIAS ${target})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${sub} POSITION_INDEPENDENT_CODE ON)
  if(ARG_DEPENDS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  endif()
  courtkit_warnings(${target})
  set_property(GLOBAL APPEND PROPERTY COURTKIT_INSTALLED_TARGETS ${target})
endfunction()

# courtkit_embed(<out_var> <input_file> <c_symbol>)
# Turns a data file into a generated source defining
#   extern const char <c_symbol>[]; extern const std::size_t <c_symbol>_size;
# (the bytes, NUL-terminated) and appends the source to <out_var>. Regenerated when the input
# changes.
function(courtkit_embed out_var input symbol)
  get_filename_component(abs ${input} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${abs} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${abs} ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    COMMENT "Embedding ${input}"
    VERBATIM)
  set(${out_var} ${${out_var}} ${out} PARENT_SCOPE)
endfunction()

# courtkit_add_test(<name> SOURCES ... [LIBS ...])
function(courtkit_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    COURTKIT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    COURTKIT_CLI="$<TARGET_FILE:courtkit_cli>")
  courtkit_warnings(${name})
  # g++ 12 at -O2 reports overflows inside the standard library's string and vector code that
  # the tests' byte and command builders inline, where no such write can happen.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    target_compile_options(${name} PRIVATE -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# Installs the libraries, the headers, the tool and the sample content, and the CMake package
# (find_package(courtkit)): its targets, and COURTKIT_CONTENT_DIR, the installed sample content,
# found relative to the package wherever the installation was moved.
function(courtkit_install_package)
  get_property(targets GLOBAL PROPERTY COURTKIT_INSTALLED_TARGETS)
  install(TARGETS ${targets} courtkit EXPORT courtkitTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(TARGETS courtkit_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/courtkit DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/ DESTINATION ${COURTKIT_CONTENT_INSTALL_DIR})
  install(EXPORT courtkitTargets NAMESPACE courtkit:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/courtkit)
  include(CMakePackageConfigHelpers)
  file(WRITE ${PROJECT_BINARY_DIR}/courtkitConfig.cmake.in
    "@PACKAGE_INIT@\n"
    "include(CMakeFindDependencyMacro)\n"
    "find_dependency(simdjson)\n"
    "include(\"\${CMAKE_CURRENT_LIST_DIR}/courtkitTargets.cmake\")\n"
    "set_and_check(COURTKIT_CONTENT_DIR \"@PACKAGE_COURTKIT_CONTENT_INSTALL_DIR@\")\n")
  configure_package_config_file(${PROJECT_BINARY_DIR}/courtkitConfig.cmake.in
    ${PROJECT_BINARY_DIR}/courtkitConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/courtkit
    PATH_VARS COURTKIT_CONTENT_INSTALL_DIR)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/courtkitConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/courtkitConfig.cmake ${PROJECT_BINARY_DIR}/courtkitConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/courtkit)
endfunction()

# courtkit_layout_module(NAME <module> DIR <dir> FILES <main> [<file>...])
# Registers a layout module: embeds its description files (the first is the main one, whose
# header line must name <module>) and records it for courtkit_layout_registry. Call it from the
# directory that then calls courtkit_layout_registry.
function(courtkit_layout_module)
  cmake_parse_arguments(ARG "" "NAME;DIR" "FILES" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_DIR OR NOT ARG_FILES)
    message(FATAL_ERROR "courtkit_layout_module needs NAME, DIR and FILES")
  endif()
  list(GET ARG_FILES 0 main)
  set(main_path ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/${main})
  file(STRINGS ${main_path} header REGEX "^layout " LIMIT_COUNT 1)
  string(REGEX MATCH "^layout ([^ ]+)" _ "${header}")
  if(NOT CMAKE_MATCH_1 STREQUAL ARG_NAME)
    message(FATAL_ERROR "${ARG_DIR}/${main}: the header names '${CMAKE_MATCH_1}', "
                        "the module is registered as '${ARG_NAME}'")
  endif()
  string(MAKE_C_IDENTIFIER "courtkit_layout_${ARG_NAME}" stem)
  get_property(index GLOBAL PROPERTY COURTKIT_LAYOUT_MODULE_COUNT)
  if(NOT index)
    set(index 0)
  endif()
  set(decls "")
  set(files "")
  foreach(f IN LISTS ARG_FILES)
    string(MAKE_C_IDENTIFIER "${stem}_${f}" symbol)
    courtkit_embed(sources ${ARG_DIR}/${f} ${symbol})
    string(APPEND decls "extern const char ${symbol}[];\nextern const std::size_t ${symbol}_size;\n")
    string(APPEND files "    {\"${f}\", ${symbol}, &${symbol}_size},\n")
  endforeach()
  set_property(GLOBAL APPEND_STRING PROPERTY COURTKIT_LAYOUT_DECLS "${decls}")
  set_property(GLOBAL APPEND_STRING PROPERTY COURTKIT_LAYOUT_TABLES
    "const ModuleFile kFiles${index}[] = {\n${files}};\n")
  set_property(GLOBAL APPEND_STRING PROPERTY COURTKIT_LAYOUT_ENTRIES
    "    {\"${ARG_NAME}\", kFiles${index}},\n")
  set_property(GLOBAL APPEND PROPERTY COURTKIT_LAYOUT_SOURCES ${sources})
  math(EXPR index "${index} + 1")
  set_property(GLOBAL PROPERTY COURTKIT_LAYOUT_MODULE_COUNT ${index})
endfunction()

# courtkit_layout_registry(<out_var>)
# Writes the registry of every module registered so far and appends it, with the embedded
# description files, to <out_var>.
function(courtkit_layout_registry out_var)
  get_property(decls GLOBAL PROPERTY COURTKIT_LAYOUT_DECLS)
  get_property(tables GLOBAL PROPERTY COURTKIT_LAYOUT_TABLES)
  get_property(entries GLOBAL PROPERTY COURTKIT_LAYOUT_ENTRIES)
  get_property(sources GLOBAL PROPERTY COURTKIT_LAYOUT_SOURCES)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/layout_registry.cpp)
  set(text "// Generated by courtkit_layout_registry; do not edit.\n#include \"registry.h\"\n\n${decls}\n"
           "namespace courtkit::layout::detail {\nnamespace {\n${tables}}  // namespace\n\n"
           "const ModuleSource kModuleSources[] = {\n${entries}};\n"
           "const std::size_t kModuleSourceCount = std::size(kModuleSources);\n\n"
           "}  // namespace courtkit::layout::detail\n")
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
  set(${out_var} ${${out_var}} ${sources} ${out} PARENT_SCOPE)
endfunction()
