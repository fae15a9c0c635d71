cmake_minimum_required(VERSION 3.25)
# `new` builds the same network from the same command; the seed, the initial
# weight range and the tracts are those given.
include(${CMAKE_CURRENT_LIST_DIR}/Steps.cmake)

norvel(new --layers 2,3x2,1 --seed 7 -o ${WORK}/a.nnml)
norvel(new --layers 2,3x2,1 --seed 7)
file(WRITE ${WORK}/b.nnml "${out}")
expect_same_file(${WORK}/a.nnml ${WORK}/b.nnml)
norvel(new --layers 2,3x2,1 --seed 8 -o ${WORK}/c.nnml)
expect_different_file(${WORK}/a.nnml ${WORK}/c.nnml)
# Without a seed every run draws anew.
norvel(new --layers 2,3x2,1 -o ${WORK}/d.nnml)
norvel(new --layers 2,3x2,1 -o ${WORK}/e.nnml)
expect_different_file(${WORK}/d.nnml ${WORK}/e.nnml)

# The six layers' Width and Height, and a chain of tracts from each to the next.
file(READ ${WORK}/a.nnml doc)
string(REGEX MATCHALL "<Tract FromLayer = \"[^\"]*\" ToLayer = \"[^\"]*\">" tracts "${doc}")
expect_equal("chain" "${tracts}"
  "<Tract FromLayer = \"Layer(0)\" ToLayer = \"Layer(1)\">;<Tract FromLayer = \"Layer(1)\" ToLayer = \"Layer(2)\">")
string(REGEX MATCHALL "<Par Name = \"(Width|Height)\" Value = \"[0-9]+\">" shape "${doc}")
string(REGEX REPLACE "<Par Name = \"(Width|Height)\" Value = \"([0-9]+)\">" "\\1=\\2" shape "${shape}")
expect_equal("layer shapes" "${shape}" "Width=2;Height=1;Width=3;Height=2;Width=1;Height=1")

# Exactly the tracts given, and every weight and bias drawn within --init-wts.
norvel(new --layers 2,2,1 --tract 0:1 --tract 1:1 --tract 1:2 --init-wts 0.01 --seed 1 -o ${WORK}/f.nnml)
file(READ ${WORK}/f.nnml doc)
string(REGEX MATCHALL "<Tract FromLayer = \"[^\"]*\" ToLayer = \"[^\"]*\">" tracts "${doc}")
expect_equal("given tracts" "${tracts}"
  "<Tract FromLayer = \"Layer(0)\" ToLayer = \"Layer(1)\">;<Tract FromLayer = \"Layer(1)\" ToLayer = \"Layer(1)\">;<Tract FromLayer = \"Layer(1)\" ToLayer = \"Layer(2)\">")
if(NOT doc MATCHES "<Par Name = \"InitWts\" Value = \"0.01\">")
  message(FATAL_ERROR "InitWts is not 0.01:\n${doc}")
endif()
norvel(show ${WORK}/f.nnml)
string(REGEX MATCHALL "(Bias|Weight) = [^,\n]+" drawn "${out}")
list(LENGTH drawn n)
# 5 biases, then 2x2 weights into layer 1 from layer 0 and from itself, and 2 into layer 2.
expect_equal("drawn values" "${n}" "15")
foreach(d IN LISTS drawn)
  string(REGEX REPLACE "^[A-Za-z]+ = " "" v "${d}")
  if(v GREATER 0.01 OR v LESS -0.01)
    message(FATAL_ERROR "${d} lies outside --init-wts 0.01")
  endif()
endforeach()
