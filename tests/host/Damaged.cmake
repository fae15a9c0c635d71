cmake_minimum_required(VERSION 3.25)
# Hand-damaged documents: each is a good document with one fault, and the
# load check names the fault and its line; --lenient takes what the reader
# makes of it, as before.
include(${CMAKE_CURRENT_LIST_DIR}/Steps.cmake)

norvel(new --layers 2,2,1 --seed 1 --precision 6 -o ${WORK}/good.nnml)
file(READ ${WORK}/good.nnml good)
norvel(show ${WORK}/good.nnml)

# damaged(<name> <text to find> <its replacement> <message regex> [LENIENT_FAILS])
function(damaged name find replace expected)
  string(FIND "${good}" "${find}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: the good document has no '${find}'")
  endif()
  string(REPLACE "${find}" "${replace}" text "${good}")
  set(path ${WORK}/${name}.nnml)
  file(WRITE ${path} "${text}")
  execute_process(COMMAND ${NORVEL} show ${path} RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  message(STATUS "${name}: ${e}")
  if(NOT rc EQUAL 1 OR NOT e MATCHES "^norvel: [^\n]*${name}\\.nnml(${expected})[^\n]*\n$")
    message(FATAL_ERROR "${name}: exit code ${rc}, standard error\n${e}\ndoes not match '${expected}'")
  endif()
  execute_process(COMMAND ${NORVEL} show ${path} --lenient RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  if(NOT ARGN STREQUAL "LENIENT_FAILS" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: --lenient does not take what the reader gives (${rc}):\n${e}")
  endif()
endfunction()

damaged(cell_not_a_number "1 0 0 0 0.0204366 0 0" "1 0 0 0 abc 0 0"
  [=[:19: 'abc' in a row of the Nodes list of Layer\(0\) is not a number]=])
damaged(cell_missing "0 -0.356428\n1 -0.428955" "0 -0.356428\n1"
  [=[:59: a row of the Connections list \(ToNode 0\) of Tract\(1,0\) has the key and no value, but its list has 1 column: a row is the key and a value for each column]=])
damaged(cell_extra "0 0 0 0 0.197178 0 0" "0 0 0 0 0.197178 0 0 7"
  [=[:50: a row of the Nodes list of Layer\(2\) has the key and 7 values, but its list has 6 columns]=])
damaged(row_key_outside "1 0 0 0 -0.108671 0 0" "5 0 0 0 -0.108671 0 0"
  [=[:35: the row key 5 is outside Layer\(1\), whose Width and Height give 2 nodes]=])
damaged(row_missing "1 0 0 0 0.0204366 0 0\n" ""
  [=[:17: the Nodes list of Layer\(0\) has 1 rows for the 2 nodes of Width 2 and Height 1: node 1 has none]=])
damaged(row_twice "1 -0.428955" "0 -0.428955"
  [=[:59: a second row for Weight\(0,0\) of Tract\(1,0\)]=])
damaged(width_more_than_rows "<Layer Index = \"0\">\n<Par Name = \"Width\" Value = \"2\">"
  "<Layer Index = \"0\">\n<Par Name = \"Width\" Value = \"3\">"
  [=[:17: the Nodes list of Layer\(0\) has 2 rows for the 3 nodes of Width 3 and Height 1: node 2 has none]=])
damaged(width_fewer_than_rows "<Layer Index = \"1\">\n<Par Name = \"Width\" Value = \"2\">"
  "<Layer Index = \"1\">\n<Par Name = \"Width\" Value = \"1\">"
  [=[:35: the row key 1 is outside Layer\(1\), whose Width and Height give 1 nodes]=])
damaged(nodes_list_missing
  "<Nodes>\n<Par Name = \"Act\"></Par>\n<Par Name = \"Net\"></Par>\n<Par Name = \"Target\"></Par>\n<Par Name = \"Bias\"></Par>\n<Par Name = \"Clamped\"></Par>\n<Par Name = \"Deactivated\"></Par>\n<ParList>\n0 0 0 0 0.197178 0 0\n</ParList>\n</Nodes>\n"
  "" [=[:39: Layer\(2\) has no Nodes list]=])
damaged(from_layer_not_given "<Layer Index = \"0\">" "<Layer Index = \"5\">"
  [=[:58: the row key \(FromNode\) 0 is outside Layer\(0\), which the document does not give before this tract]=])
damaged(to_node_outside "<Connections ToNode = \"1\">" "<Connections ToNode = \"7\">"
  [=[:62: ToNode 7 is outside Layer\(1\), which has 2 nodes]=])
damaged(width_not_a_number "<Par Name = \"Width\" Value = \"1\">" "<Par Name = \"Width\" Value = \"one\">"
  [=[:40: Width = 'one' is not a finite number]=] LENIENT_FAILS)
damaged(eta_not_finite "<Par Name = \"Eta\" Value = \"0.6\">" "<Par Name = \"Eta\" Value = \"nan\">"
  [=[:4: Eta = 'nan' is not a finite number]=])
damaged(alpha_not_finite "<Par Name = \"Alpha\" Value = \"0.1\">" "<Par Name = \"Alpha\" Value = \"1e999\">"
  [=[:5: Alpha = '1e999' is not a finite number]=])
damaged(unknown_element "<Layer Index = \"1\">" "<Bias>\n<Layer Index = \"1\">"
  [=[:23: <Bias> is no element of a network]=])
damaged(layer_refused "<Par Name = \"Width\" Value = \"1\">" "<Par Name = \"Width\" Value = \"2000000000\">"
  [=[:39: Layer\(2\) did not come back: the paradigm refused to insert a layer of Width 2000000000 and Height 1 in slot 2: the network would pass the paradigm's storage bound]=]
  LENIENT_FAILS)
# What contradicts itself, which the reader settles silently (the last or
# the first wins, or values are dropped): each refused with its line.
set(layer1 "<Layer Index = \"1\">\n<Par Name = \"Width\" Value = \"2\"></Par>\n<Par Name = \"Height\" Value = \"1\"></Par>\n</Layer>\n")
damaged(layer_twice "<Tract FromLayer = \"Layer(0)\" ToLayer = \"Layer(1)\">" "${layer1}<Tract FromLayer = \"Layer(0)\" ToLayer = \"Layer(1)\">"
  [=[:54: a second element for Layer\(1\) \(the first at line 23\)]=])
damaged(tract_twice "<Tract FromLayer = \"Layer(1)\" ToLayer = \"Layer(2)\">"
  "<Tract FromLayer = \"Layer(0)\" ToLayer = \"Layer(1)\">\n</Tract>\n<Tract FromLayer = \"Layer(1)\" ToLayer = \"Layer(2)\">"
  [=[:70: a second element for Tract\(1,0\) \(the first at line 54\)]=])
damaged(general_par_twice "<Par Name = \"Eta\" Value = \"0.6\"></Par>"
  "<Par Name = \"Eta\" Value = \"0.6\"></Par>\n<Par Name = \"Eta\" Value = \"0.9\"></Par>"
  [=[:5: a second Par line for Eta in this element \(the first at line 4\)]=])
damaged(column_twice "<Par Name = \"Bias\"></Par>" "<Par Name = \"Bias\"></Par>\n<Par Name = \"Bias\"></Par>"
  [=[:15: the Nodes list of Layer\(0\) has a second column 'Bias' \(the first at line 14\)]=])
damaged(unknown_column "<Par Name = \"Clamped\"></Par>" "<Par Name = \"Clamp\"></Par>"
  [=[:15: the Nodes list of Layer\(0\) has a column 'Clamp', which the paradigm's nodes do not have: its values would be dropped]=])
damaged(par_two_names "<Par Name = \"Eta\" Value" "<Par Name = \"Eta\" Name = \"Alpha\" Value"
  [=[:4: a Par line with two Name attributes \('Par Name = "Eta" Name = "Alpha" Value = ...'\)]=])
damaged(model_element "<Layer Index = \"0\">" "<Model>\n</Model>\n<Layer Index = \"0\">"
  [=[:7: a <Model> element, but the paradigm implements no objects of that type]=])

# Messages that name what is wrong, where, and the limit it passes.
damaged(unknown_attribute "<Layer Index = \"1\">" "<Layer Index = \"1\" Colour = \"red\">"
  [=[:23: <Layer> has the attribute 'Colour', which the reader does not know \(it takes Index, ToNode, ToLayer, FromLayer and Name\): the element would be passed over]=]
  LENIENT_FAILS)
damaged(second_name "<Layer Index = \"1\">" "<Layer Index = \"1\" Name = \"a\" Name = \"b\">"
  [=[:23: <Layer> has a second Name attribute: the element would be passed over]=] LENIENT_FAILS)
damaged(index_twice "<Layer Index = \"1\">" "<Layer Index = \"1\" Index = \"2\">"
  [=[:23: <Layer> gives Index twice \(the reader takes the last\)]=] LENIENT_FAILS)
damaged(width_negative "<Layer Index = \"1\">\n<Par Name = \"Width\" Value = \"2\">"
  "<Layer Index = \"1\">\n<Par Name = \"Width\" Value = \"-2\">"
  [=[:24: Width = '-2' of Layer\(1\) is negative: a layer's Width and Height count its nodes, from 0]=] LENIENT_FAILS)
damaged(index_beyond "<Layer Index = \"1\">" "<Layer Index = \"4000000000\">"
  [=[:23: Index = '4000000000' of a layer is not a layer number \(0 to 2147483647\)]=] LENIENT_FAILS)
damaged(slot_refused "<Layer Index = \"2\">" "<Layer Index = \"100000000\">"
  [=[:39: Layer\(100000000\) did not come back: the paradigm refused to insert a layer of Width 1 and Height 1 in slot 100000000: the network would pass the paradigm's storage bound]=]
  LENIENT_FAILS)

# The strict check reads a document as the reader does: a Par line ended by
# "</>" is a Par line ended.
string(REPLACE "<Par Name = \"Eta\" Value = \"0.6\"></Par>" "<Par Name = \"Eta\" Value = \"0.6\"></>" short_end "${good}")
file(WRITE ${WORK}/short_end.nnml "${short_end}")
norvel(show ${WORK}/short_end.nnml)
set(strict "${out}")
norvel(show ${WORK}/short_end.nnml --lenient)
if(NOT strict STREQUAL out OR NOT strict MATCHES "Eta = 0\\.6")
  message(FATAL_ERROR "a Par line ended by </> loads differently strict and lenient:\n${strict}\n${out}")
endif()

string(REPEAT "x" 1100000 long)
# (After Epochs and TSE, which only Retrovane's General object has both of:
# the module is chosen before the long tag.)
damaged(tag_too_long "<Par Name = \"Eta\" Value = \"0.6\">" "<Par Name = \"Eta${long}\" Value = \"0.6\">"
  [=[: not a complete network document: byte 1048666 \(line 4\): a tag's text is longer than the reader's limit kNnmlMaxTextLength = 1048576 characters]=]
  LENIENT_FAILS)

# A tract that the storage bound refuses: its size and the bound are named.
norvel(new --layers 1000x10,1000x10,1 --tract 0:2 --tract 2:1 --seed 1 --precision 3 -o ${WORK}/big.nnml)
file(READ ${WORK}/big.nnml good)
damaged(tract_refused "</General>" "<Tract FromLayer = \"Layer(0)\" ToLayer = \"Layer(1)\">\n</Tract>\n</General>"
  [=[:[0-9]+: Tract\(1,0\) did not come back: the paradigm refused to insert it: with its 10000 x 10000 weights the network would pass the paradigm's storage bound]=]
  LENIENT_FAILS)

# Targets that no logistic output approaches give a warning naming the
# first; an epoch whose error is not finite stops training, and nothing is
# written.
file(WRITE ${WORK}/far.txt "0 0 0\n0 1 1\n1 0 2.5\n1 1 0\n")
norvel(train ${WORK}/good.nnml ${WORK}/far.txt --epochs 2 -o ${WORK}/far.nnml)
if(NOT err MATCHES "norvel: warning: [^\n]*far\\.txt:3: the target 2\\.5 lies outside the outputs' range from 0 to 1")
  message(FATAL_ERROR "no warning of the target 2.5:\n${err}")
endif()
file(WRITE ${WORK}/huge.txt "0 0 0\n0 1 1e200\n")
file(COPY_FILE ${WORK}/good.nnml ${WORK}/kept.nnml)
execute_process(COMMAND ${NORVEL} train ${WORK}/good.nnml ${WORK}/huge.txt --epochs 5 -o ${WORK}/kept.nnml
                RESULT_VARIABLE rc ERROR_VARIABLE e OUTPUT_VARIABLE o)
if(NOT rc EQUAL 1 OR NOT e MATCHES "norvel: epoch 1: the summed squared error is not finite")
  message(FATAL_ERROR "a run whose error is not finite: exit code ${rc}\n${e}")
endif()
expect_same_file(${WORK}/good.nnml ${WORK}/kept.nnml)

# A document that ends its layers with an empty slot, as one is written
# when the last slot has no layer, loads as it is.
file(READ ${WORK}/good.nnml good)
string(REPLACE "<Tract FromLayer = \"Layer(0)\"" "<Layer Index = \"3\">\n<Par Name = \"Width\" Value = \"0\"></Par>\n<Par Name = \"Height\" Value = \"0\"></Par>\n</Layer>\n<Tract FromLayer = \"Layer(0)\"" slot "${good}")
file(WRITE ${WORK}/slot.nnml "${slot}")
norvel(show ${WORK}/slot.nnml)

# The reader's limit on what the open elements hold, named with its value.
# No paradigm has the parameter "X": the module is named.
string(REPEAT "<Par Name = \"X\" Value = \"1\"></Par>\n" 700000 pars)
file(WRITE ${WORK}/held.nnml "<General>\n${pars}</General>\n")
execute_process(COMMAND ${NORVEL} show ${WORK}/held.nnml --plugin Retrovane RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
if(NOT rc EQUAL 1 OR NOT e MATCHES "held\\.nnml: not a complete network document: the reader stopped at byte [0-9]+ \\(line [0-9]+\\) at its limit kNnmlMaxHeldBytes = 67108864 bytes held for the open elements and their Par lines\n$")
  message(FATAL_ERROR "the held-bytes limit: exit code ${rc}\n${e}")
endif()
