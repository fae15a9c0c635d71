cmake_minimum_required(VERSION 3.25)
# A test set during training: the training set says 0.9 at x = 0.5, the test
# set 0.1, so that the test error falls while the rest is learned and rises
# once the network fits that one point. --patience stops the run some epochs
# after the lowest test error, and --keep-best writes the network of that epoch.
include(${CMAKE_CURRENT_LIST_DIR}/Steps.cmake)

file(WRITE ${WORK}/train.txt "0 0.1\n0.2 0.1\n0.4 0.1\n0.5 0.9\n0.6 0.9\n0.8 0.9\n1 0.9\n")
file(WRITE ${WORK}/test.txt "0 0.1\n0.2 0.1\n0.4 0.1\n0.5 0.1\n0.6 0.9\n0.8 0.9\n1 0.9\n")
norvel(new --layers 1,3,1 --seed 2 -o ${WORK}/net.nnml)

norvel(train ${WORK}/net.nnml ${WORK}/train.txt --test ${WORK}/test.txt --patience 50 --keep-best --epochs 3000
       --log ${WORK}/log.csv -o ${WORK}/best.nnml)
if(NOT err MATCHES "stopped early: the test error has not improved for 50 epochs\nlowest test error [0-9.]+ after epoch ([0-9]+): the network of that epoch is written\n$")
  message(FATAL_ERROR "no early stop:\n${err}")
endif()
set(best ${CMAKE_MATCH_1})
if(best LESS 100 OR best GREATER 2500)
  message(FATAL_ERROR "the test error was lowest after epoch ${best}: the data no longer show the rise")
endif()

# The log: a third column, one line per epoch run, the last 50 after the best.
file(STRINGS ${WORK}/log.csv log)
list(LENGTH log lines)
math(EXPR last "${best} + 50")
math(EXPR expected "${last} + 1")
expect_equal("log lines" "${lines}" "${expected}")
list(GET log 0 header)
expect_equal("log header" "${header}" "epoch,error,test_error,patterns,test_patterns")
list(GET log ${best} at_best)
list(GET log ${last} at_end)
string(REGEX MATCH "^${best},[^,]+,([^,]+),[0-9]+,[0-9]+$" _ "${at_best}")
set(best_error ${CMAKE_MATCH_1})
string(REGEX MATCH "^${last},[^,]+,([^,]+),[0-9]+,[0-9]+$" _ "${at_end}")
if(NOT CMAKE_MATCH_1 GREATER best_error)
  message(FATAL_ERROR "the test error after epoch ${last} (${CMAKE_MATCH_1}) is not above the best (${best_error})")
endif()

# The network written is exactly that of a run stopped at the best epoch
# without a test set: the test passes learned nothing and disturbed nothing.
norvel(train ${WORK}/net.nnml ${WORK}/train.txt --epochs ${best} -o ${WORK}/plain.nnml)
expect_same_file(${WORK}/best.nnml ${WORK}/plain.nnml)
norvel(test ${WORK}/best.nnml ${WORK}/test.txt --json)
string(JSON sse GET "${out}" sum_squared_error)
expect_equal("test error of the best network" "${sse}" "${best_error}")

# Without --keep-best the network of the last epoch is written, the same as
# that of a run of that many epochs.
norvel(train ${WORK}/net.nnml ${WORK}/train.txt --test ${WORK}/test.txt --patience 50 -o ${WORK}/last.nnml)
norvel(train ${WORK}/net.nnml ${WORK}/train.txt --epochs ${last} -o ${WORK}/plain.nnml)
expect_same_file(${WORK}/last.nnml ${WORK}/plain.nnml)
