cmake_minimum_required(VERSION 3.25)
# A document saved at precision 17, loaded and saved again, is identical; at
# precision 6 it keeps the classic six significant digits, and is stable too.
include(${CMAKE_CURRENT_LIST_DIR}/Steps.cmake)

# `train --epochs 0` loads a document and saves it again.
function(resave from to)
  norvel(train ${from} ${xor} --epochs 0 -o ${to} ${ARGN})
endfunction()

norvel(new --layers 2,3,1 --seed 11 --init-wts 0.7 -o ${WORK}/a.nnml)
resave(${WORK}/a.nnml ${WORK}/b.nnml)
expect_same_file(${WORK}/a.nnml ${WORK}/b.nnml)
file(READ ${WORK}/a.nnml doc)
if(NOT doc MATCHES "[1-9][0-9][0-9][0-9][0-9][0-9][0-9]")
  message(FATAL_ERROR "the precision-17 document has no value of more than six digits:\n${doc}")
endif()

# A trained network: every value survives; reading "TSE" gives the last
# pattern's error, while writing it does not set that error again.
norvel(train ${WORK}/a.nnml ${xor} --epochs 50 -o ${WORK}/t.nnml)
resave(${WORK}/t.nnml ${WORK}/t2.nnml)
resave(${WORK}/t2.nnml ${WORK}/t3.nnml)
expect_same_file(${WORK}/t2.nnml ${WORK}/t3.nnml)
file(READ ${WORK}/t.nnml t)
file(READ ${WORK}/t2.nnml t2)
string(REGEX REPLACE "<Par Name = \"TSE\" Value = \"[^\"]*\">" "TSE" t "${t}")
string(REGEX REPLACE "<Par Name = \"TSE\" Value = \"[^\"]*\">" "TSE" t2 "${t2}")
expect_equal("trained document without TSE, saved again" "${t2}" "${t}")

norvel(new --layers 2,3,1 --seed 11 --init-wts 0.7 --precision 6 -o ${WORK}/s.nnml)
resave(${WORK}/s.nnml ${WORK}/s2.nnml --precision 6)
expect_same_file(${WORK}/s.nnml ${WORK}/s2.nnml)
file(READ ${WORK}/s.nnml doc)
if(doc MATCHES "[1-9][0-9][0-9][0-9][0-9][0-9][0-9]")
  message(FATAL_ERROR "the precision-6 document has a value of more than six digits:\n${doc}")
endif()
expect_different_file(${WORK}/a.nnml ${WORK}/s.nnml)
