# The pictures of the tests, made by norvel plot in ${WORK} (included by
# Golden.cmake and Browser.cmake after Steps.cmake): XOR, the 8-3-8 encoder,
# and a network with a grid layer, a skip tract and a tract of a layer to
# itself. With MAKE_LARGE, also a 1024x1024 tract.
set(encoder ${EXAMPLES}/encoder838.txt)

norvel(new --layers 2,2,1 --seed 1 -o ${WORK}/xor.nnml)
norvel(train ${WORK}/xor.nnml ${xor} --epochs 300 --log ${WORK}/xor.csv -o ${WORK}/xor.nnml)
norvel(new --layers 8,3,8 --seed 2 -o ${WORK}/encoder.nnml)
norvel(train ${WORK}/encoder.nnml ${encoder} --epochs 200 --test ${encoder} --log ${WORK}/encoder.csv
       -o ${WORK}/encoder.nnml)
norvel(new --layers 3x3,2x2,2 --tract 0:1 --tract 1:2 --tract 0:2 --tract 1:1 --seed 3 -o ${WORK}/skip.nnml)

norvel(plot curve ${WORK}/xor.csv --goal 0.5 -o ${WORK}/xor-curve.svg)
norvel(plot curve ${WORK}/xor.csv ${WORK}/encoder.csv --log-scale -o ${WORK}/two-curves.svg)
norvel(plot net ${WORK}/xor.nnml --patterns ${xor} --pattern 2 -o ${WORK}/xor-net.svg)
norvel(plot weights ${WORK}/xor.nnml "Tract(1,0)" -o ${WORK}/xor-weights.svg)
norvel(plot regions ${WORK}/xor.nnml ${xor} --resolution 24 -o ${WORK}/xor-regions.svg)
norvel(plot net ${WORK}/encoder.nnml -o ${WORK}/encoder-net.svg)
norvel(plot weights ${WORK}/encoder.nnml "Tract(2,1)" -o ${WORK}/encoder-weights.svg)
norvel(plot net ${WORK}/skip.nnml --color bias -o ${WORK}/skip-net.svg)
norvel(plot weights ${WORK}/skip.nnml "Tract(1,0)" --fields -o ${WORK}/skip-fields.svg)

set(pictures xor-curve two-curves xor-net xor-weights xor-regions encoder-net encoder-weights skip-net skip-fields)
if(MAKE_LARGE)
  norvel(new --layers 32x32,32x32 --seed 4 -o ${WORK}/large.nnml)
  norvel(plot weights ${WORK}/large.nnml "Tract(1,0)" -o ${WORK}/large-weights.svg)
  norvel(plot weights ${WORK}/large.nnml "Tract(1,0)" --fields -o ${WORK}/large-fields.svg)
  norvel(plot net ${WORK}/large.nnml -o ${WORK}/large-net.svg)
  list(APPEND pictures large-weights large-fields large-net)
endif()
