# Reads the machine table's row of PROCESSOR with the reader MACHINE.
#
# usage: cmake -DMACHINE=machine.cmake -DPROCESSOR=name -P machine.cmake
include(${MACHINE})
machine_facts("${PROCESSOR}" machine)
