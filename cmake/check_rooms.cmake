# Runs vorl-rooms over a library whose public headers lie apart from its
# sources: a folder of TREE and the folder of the same name under
# TREE/PUBLIC (its public headers, include/<prefix>) are one room, so that two
# folders whose sources include each other's public headers make a circle
# too. The tool reads a copy in WORK, each folder with its public headers
# beside its sources; an include "<prefix>/<folder>/x.h" reaches the copy
# through WORK/include, whose <prefix>/<folder> links lead to the folders.
#
#   cmake -DROOMS=<vorl-rooms> -DTREE=<dir> -DPUBLIC=include/<prefix> -DWORK=<dir> -P check_rooms.cmake
foreach(var ROOMS TREE PUBLIC WORK)
  if(NOT ${var})
    message(FATAL_ERROR "check_rooms.cmake needs -D${var}=...")
  endif()
endforeach()
get_filename_component(prefix ${PUBLIC} NAME)
string(REGEX REPLACE "/.*" "" public_top ${PUBLIC})

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/tree ${WORK}/include/${prefix})
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${TREE} ${TREE}/* ${TREE}/${PUBLIC}/*)
list(TRANSFORM folders REPLACE "^${PUBLIC}/" "")
list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  if(folder STREQUAL public_top)
    continue()
  endif()
  foreach(from ${TREE}/${folder} ${TREE}/${PUBLIC}/${folder})
    if(IS_DIRECTORY ${from})
      file(COPY ${from}/ DESTINATION ${WORK}/tree/${folder} FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp")
    endif()
  endforeach()
  if(IS_DIRECTORY ${WORK}/tree/${folder})
    file(CREATE_LINK ${WORK}/tree/${folder} ${WORK}/include/${prefix}/${folder} SYMBOLIC)
  endif()
endforeach()

execute_process(COMMAND ${ROOMS} -I ${WORK}/include -I ${WORK}/tree ${WORK}/tree RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "folders of ${TREE} include from each other in a circle (see above)")
endif()
