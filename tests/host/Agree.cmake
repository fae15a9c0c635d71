cmake_minimum_required(VERSION 3.25)
# train and run agree: documents are the same whichever way they travel, and
# run reports the error that training measures.
include(${CMAKE_CURRENT_LIST_DIR}/Steps.cmake)

set(net ${WORK}/net.nnml)
norvel(new --layers 2,2,1 --seed 3 -o ${net})
file(SHA256 ${net} before)

# To a file, to standard output, and through a pipe: one and the same network.
norvel(train ${net} ${xor} --epochs 300 -o ${WORK}/a.nnml)
norvel(train ${net} ${xor} --epochs 300)
file(WRITE ${WORK}/b.nnml "${out}")
expect_same_file(${WORK}/a.nnml ${WORK}/b.nnml)
# NET was not touched without -o naming it.
file(SHA256 ${net} after)
expect_equal("NET after train without -o" "${after}" "${before}")
execute_process(COMMAND ${NORVEL} new --layers 2,2,1 --seed 3
                COMMAND ${NORVEL} train - ${xor} --epochs 300 -o ${WORK}/c.nnml
                RESULTS_VARIABLE codes ERROR_VARIABLE e)
expect_equal("pipeline exit codes" "${codes}" "0;0")
expect_same_file(${WORK}/a.nnml ${WORK}/c.nnml)

norvel(run ${WORK}/a.nnml ${xor})
set(ran "${out}")
execute_process(COMMAND ${NORVEL} train ${net} ${xor} --epochs 300
                COMMAND ${NORVEL} run - ${xor}
                RESULTS_VARIABLE codes OUTPUT_VARIABLE piped ERROR_VARIABLE e)
expect_equal("pipeline exit codes" "${codes}" "0;0")
expect_equal("run of the piped network" "${piped}" "${ran}")
# Four lines of output and squared error, then the total.
if(NOT ran MATCHES "^([^ \n]+  [^ \n]+\n)([^ \n]+  [^ \n]+\n)([^ \n]+  [^ \n]+\n)([^ \n]+  [^ \n]+\n)total [^ \n]+\n$")
  message(FATAL_ERROR "unexpected run output:\n${ran}")
endif()
norvel(run ${WORK}/a.nnml ${CMAKE_CURRENT_LIST_DIR}/data/xor_inputs.txt)
if(NOT out MATCHES "^[^ \n]+\n[^ \n]+\n[^ \n]+\n[^ \n]+\n$")
  message(FATAL_ERROR "unexpected run output without targets:\n${out}")
endif()

# With nothing learned (eta and momentum 0) an epoch's error is exactly the
# total that run computes from the outputs.
norvel(train ${WORK}/a.nnml ${xor} --epochs 1 --eta 0 --alpha 0 --log ${WORK}/still.csv -o ${WORK}/still.nnml)
file(STRINGS ${WORK}/still.csv log)
list(GET log 1 first)
string(REGEX REPLACE "^1,([^,]+),4$" "\\1" trained "${first}")
norvel(run ${WORK}/a.nnml ${xor} --precision 17)
string(REGEX MATCH "total ([^\n]+)" ignored "${out}")
expect_equal("run's total and train's epoch error" "${CMAKE_MATCH_1}" "${trained}")

# -o naming NET replaces it with the trained network.
file(COPY ${WORK}/a.nnml DESTINATION ${WORK}/again)
norvel(train ${WORK}/again/a.nnml ${xor} --epochs 10 -o ${WORK}/again/a.nnml)
expect_different_file(${WORK}/a.nnml ${WORK}/again/a.nnml)
file(GLOB leftovers ${WORK}/*.tmp ${WORK}/again/*.tmp)
expect_equal("temporary files" "${leftovers}" "")
