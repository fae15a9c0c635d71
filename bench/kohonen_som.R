# R's kohonen::som on the benchmark's data: online mode, a rectangular grid
# with a Gaussian neighbourhood, rate and radius falling linearly over the
# run. Prints the time per step in microseconds and the final quantization
# error (the mean squared distance of the data to their best units).
#
#   Rscript kohonen_som.R DATA WIDTH HEIGHT STEPS RATE RATE_END RADIUS RADIUS_END SEED
#
# STEPS is a multiple of the number of patterns: kohonen counts its run in
# presentations of the whole data set (rlen), each of as many steps as there
# are patterns. Its fixed costs (checking the data, the grid's distances)
# are taken out by timing a run of one presentation too.
suppressPackageStartupMessages(library(kohonen))
a <- commandArgs(trailingOnly = TRUE)
X <- as.matrix(read.table(a[1], comment.char = "#"))
width <- as.integer(a[2]); height <- as.integer(a[3]); steps <- as.numeric(a[4])
alpha <- c(as.numeric(a[5]), as.numeric(a[6]))
radius <- c(as.numeric(a[7]), as.numeric(a[8]))
n <- nrow(X)
rlen <- round(steps / n)
grid <- somgrid(width, height, "rectangular", neighbourhood.fct = "gaussian")
# kohonen starts from as many distinct patterns as the map has units; a map
# with more units than there are patterns starts from patterns drawn with
# replacement.
units <- width * height
run <- function(epochs) {
  set.seed(as.integer(a[9]))
  init <- X[sample(n, units, replace = units > n), , drop = FALSE]
  t <- system.time(s <- som(X, grid = grid, rlen = epochs, alpha = alpha, radius = radius, mode = "online",
                            init = init))
  list(seconds = t[["elapsed"]], som = s)
}
one <- run(1)
full <- run(rlen)
codes <- full$som$codes[[1]]
qe <- mean(apply(X, 1, function(x) min(colSums((t(codes) - x)^2))))
cat(sprintf("%.4f %.6f\n", (full$seconds - one$seconds) / ((rlen - 1) * n) * 1e6, qe))
