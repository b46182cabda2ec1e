# kestrel_add_idl(<target> <file.idl> [HEADER_ONLY])
#
# Compiles an interface definition with kidl into <name>_h.h and, unless
# HEADER_ONLY, into the type library ${CMAKE_CURRENT_BINARY_DIR}/<name>.tlb.
#
# When <target> does not exist yet it is made as an INTERFACE library: link it
# to get the header's folder on the include path and the files built first.
# When it exists, the folder goes on its include path (PUBLIC) and the files
# are built before it.
#
# Sets <name>_TLB and <name>_IDL_HEADER in the caller's scope. A resource script
# naming "<name>.tlb" finds it when ${CMAKE_CURRENT_BINARY_DIR} is one of
# kestrel_add_resources' include folders.
function(kestrel_add_idl target idl)
  cmake_parse_arguments(IDL "HEADER_ONLY" "" "" ${ARGN})
  get_filename_component(idl_abs ${idl} ABSOLUTE)
  get_filename_component(name ${idl} NAME_WE)
  set(include_dir ${CMAKE_CURRENT_BINARY_DIR}/kidl_include)
  set(header ${include_dir}/${name}_h.h)
  set(tlb ${CMAKE_CURRENT_BINARY_DIR}/${name}.tlb)
  set(outputs ${header})
  set(args --header ${header})
  if(NOT IDL_HEADER_ONLY)
    list(APPEND outputs ${tlb})
    list(APPEND args --tlb ${tlb})
  endif()
  file(MAKE_DIRECTORY ${include_dir})
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND kidl ${args} ${idl_abs}
    DEPENDS kidl ${idl_abs}
    COMMENT "Compiling ${name}.idl with kidl"
    VERBATIM)
  add_custom_target(${target}_${name}_kidl DEPENDS ${outputs})
  if(TARGET ${target})
    target_include_directories(${target} PUBLIC ${include_dir})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${include_dir})
  endif()
  add_dependencies(${target} ${target}_${name}_kidl)
  set_property(TARGET ${target} APPEND PROPERTY KESTREL_TLB_FILES ${tlb})
  set(${name}_TLB ${tlb} PARENT_SCOPE)
  set(${name}_IDL_HEADER ${header} PARENT_SCOPE)
endfunction()
