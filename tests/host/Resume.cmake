cmake_minimum_required(VERSION 3.25)
# Shuffled epochs, checkpoints and resuming. A checkpoint holds the weights
# and biases but not the momentum terms: a resumed run restarts momentum at
# zero. Without momentum (--alpha 0) it is the uninterrupted run bit for bit;
# with momentum it differs, and by nothing else.
include(${CMAKE_CURRENT_LIST_DIR}/Steps.cmake)

norvel(new --layers 2,3,1 --seed 4 -o ${WORK}/net.nnml)
set(shuffled ${WORK}/net.nnml ${xor} --shuffle --seed 9 --epochs 200)

# The same seed gives the same run; another seed or file order another.
norvel(train ${shuffled} -o ${WORK}/a.nnml)
norvel(train ${shuffled} -o ${WORK}/b.nnml)
expect_same_file(${WORK}/a.nnml ${WORK}/b.nnml)
norvel(train ${WORK}/net.nnml ${xor} --shuffle --seed 10 --epochs 200 -o ${WORK}/c.nnml)
expect_different_file(${WORK}/a.nnml ${WORK}/c.nnml)
norvel(train ${WORK}/net.nnml ${xor} --epochs 200 -o ${WORK}/d.nnml)
expect_different_file(${WORK}/a.nnml ${WORK}/d.nnml)
# Without --seed the seed drawn is reported, and repeats the run.
norvel(train ${WORK}/net.nnml ${xor} --shuffle --epochs 200 -o ${WORK}/e.nnml)
if(NOT err MATCHES "(^|\n)shuffling with --seed ([0-9]+)\n")
  message(FATAL_ERROR "no seed reported:\n${err}")
endif()
norvel(train ${WORK}/net.nnml ${xor} --shuffle --seed ${CMAKE_MATCH_2} --epochs 200 -o ${WORK}/f.nnml)
expect_same_file(${WORK}/e.nnml ${WORK}/f.nnml)

foreach(alpha 0 0.5)
  # The uninterrupted run, with a checkpoint after epoch 150 (and none after 200).
  norvel(train ${shuffled} --alpha ${alpha} --checkpoint ${WORK}/ck.nnml --checkpoint-every 150
         --log ${WORK}/whole.csv -o ${WORK}/whole.nnml)
  # The checkpoint is the network after epoch 150.
  norvel(train ${WORK}/net.nnml ${xor} --shuffle --seed 9 --epochs 150 --alpha ${alpha} -o ${WORK}/at150.nnml)
  expect_same_file(${WORK}/ck.nnml ${WORK}/at150.nnml)
  # Resumed: the same command on the checkpoint, with --resume 150; it may
  # keep writing the checkpoint it started from.
  norvel(train ${WORK}/ck.nnml ${xor} --shuffle --seed 9 --epochs 200 --resume 150 --checkpoint ${WORK}/ck.nnml
         --checkpoint-every 25 --log ${WORK}/resumed.csv -o ${WORK}/resumed.nnml)
  file(STRINGS ${WORK}/resumed.csv resumed)
  # Its epochs are numbered on from the checkpoint's.
  list(GET resumed 1 first)
  list(LENGTH resumed lines)
  string(REGEX REPLACE ",.*" "" first "${first}")
  expect_equal("resumed log" "${first} ${lines}" "151 51")
  if(alpha EQUAL 0)
    expect_same_file(${WORK}/resumed.nnml ${WORK}/whole.nnml)
    expect_same_file(${WORK}/ck.nnml ${WORK}/whole.nnml)
  else()
    expect_different_file(${WORK}/resumed.nnml ${WORK}/whole.nnml)
  endif()
endforeach()

# With a test set, the checkpoint's training state carries the lowest test
# error, its epoch and the kept network: a run resumed after the best epoch
# stops when the uninterrupted run stops and writes the same best network.
# The test targets differ from the training targets, so that the test error
# falls and then rises (lowest after epoch 59, stopped after 109).
file(WRITE ${WORK}/test.txt "0 0 0.1\n0 1 0.9\n1 0 0.6\n1 1 0.3\n")
set(early ${xor} --test ${WORK}/test.txt --shuffle --seed 9 --epochs 3000 --alpha 0 --patience 50 --keep-best)
norvel(train ${WORK}/net.nnml ${early} --checkpoint ${WORK}/best.nnml --checkpoint-every 80
       --log ${WORK}/early.csv -o ${WORK}/early.nnml)
set(whole_err "${err}")
file(STRINGS ${WORK}/early.csv early_log)
list(LENGTH early_log lines)
expect_equal("epochs of the uninterrupted run" "${lines}" "110")
norvel(train ${WORK}/best.nnml ${early} --resume 80 -o ${WORK}/early_resumed.nnml)
expect_same_file(${WORK}/early_resumed.nnml ${WORK}/early.nnml)
string(REGEX MATCH "lowest test error [^\n]*" whole_best "${whole_err}")
string(REGEX MATCH "lowest test error [^\n]*" resumed_best "${err}")
expect_equal("best epoch of the resumed run" "${resumed_best}" "${whole_best}")
# A state that belongs to another epoch is refused; without one, the record
# starts anew, with a warning.
norvel_fails(train ${WORK}/best.nnml ${early} --resume 70 -o ${WORK}/x.nnml)
if(NOT err MATCHES "best\\.nnml\\.state' is the training state after epoch 80, not after epoch 70")
  message(FATAL_ERROR "a state of another epoch was not refused:\n${err}")
endif()
file(RENAME ${WORK}/best.nnml.state ${WORK}/moved.state)
norvel(train ${WORK}/best.nnml ${early} --resume 80 -o ${WORK}/x.nnml)
if(NOT err MATCHES "warning: no training state '[^']*best\\.nnml\\.state' beside the checkpoint")
  message(FATAL_ERROR "no warning without a state:\n${err}")
endif()
expect_different_file(${WORK}/x.nnml ${WORK}/early.nnml)
