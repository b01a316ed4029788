# How the programs are linked.
#   msnedit_lean_program(TARGET)
function(msnedit_lean_program target)
endfunction()
