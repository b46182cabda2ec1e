# kestrel_add_resources(<target> <file.rc> [include dirs...])
#
# Compiles a resource script with kres into a C++ source that is built into
# <target>; a static initialiser registers the resources with the platform for
# the module that holds them. <target> must link kplatform. The script's
# folder and the given folders are searched for #include files and for the
# files that resources name.
function(kestrel_add_resources target rc)
  get_filename_component(rc_abs ${rc} ABSOLUTE)
  get_filename_component(rc_dir ${rc_abs} DIRECTORY)
  get_filename_component(rc_name ${rc_abs} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${rc_name}_rc.cpp)
  set(include_args -I ${rc_dir})
  foreach(dir ${ARGN})
    get_filename_component(dir_abs ${dir} ABSOLUTE)
    list(APPEND include_args -I ${dir_abs})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND kres ${include_args} --depfile ${out}.d -o ${out} ${rc_abs}
    DEPENDS kres ${rc_abs}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${rc_name}.rc for ${target}"
    VERBATIM)
  # Only the generated source needs the platform's header; the target links
  # kplatform itself, as everything using the platform does.
  set_source_files_properties(${out} PROPERTIES
    INCLUDE_DIRECTORIES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../platform/base/include)
  target_sources(${target} PRIVATE ${out})
endfunction()
