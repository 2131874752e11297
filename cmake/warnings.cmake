# One place for the warning flags of every target of ours.
function(durmalt_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(DURMALT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
