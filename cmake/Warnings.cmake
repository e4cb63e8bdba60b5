# The project's warning flags, for every target of its own (test support and benchmarks included).
set(EPROM_WARNINGS -Wall -Wextra)
if(EPROM_WARNINGS_AS_ERRORS)
  list(APPEND EPROM_WARNINGS -Werror)
endif()

function(eprom_warnings target)
  target_compile_options(${target} PRIVATE ${EPROM_WARNINGS})
endfunction()
