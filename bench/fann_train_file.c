/* The peer's own training program for the whole-run comparison: FANN 2.2 in
 * double precision trains a three-layer net on a file in FANN's format with
 * fann_train_on_file and saves it, as `norvel train` does with its own file.
 *
 *   fann_train_file IN HIDDEN OUT EPOCHS DATA NET
 *
 * Logistic units (FANN's sigmoid with steepness 0.5), incremental training,
 * learning rate 0.6, momentum 0.1, initial weights drawn from [-0.5, 0.5],
 * the plain error (no tanh error function), every epoch run. */
#include <doublefann.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 7) {
        fprintf(stderr, "usage: %s IN HIDDEN OUT EPOCHS DATA NET\n", argv[0]);
        return 2;
    }
    const unsigned in = (unsigned)strtoul(argv[1], NULL, 10);
    const unsigned hidden = (unsigned)strtoul(argv[2], NULL, 10);
    const unsigned out = (unsigned)strtoul(argv[3], NULL, 10);
    const unsigned epochs = (unsigned)strtoul(argv[4], NULL, 10);
    struct fann* ann = fann_create_standard(3, in, hidden, out);
    if (ann == NULL) return 1;
    srand(1);
    fann_randomize_weights(ann, -0.5, 0.5);
    fann_set_activation_function_hidden(ann, FANN_SIGMOID);
    fann_set_activation_function_output(ann, FANN_SIGMOID);
    fann_set_activation_steepness_hidden(ann, 0.5);
    fann_set_activation_steepness_output(ann, 0.5);
    fann_set_training_algorithm(ann, FANN_TRAIN_INCREMENTAL);
    fann_set_learning_rate(ann, 0.6f);
    fann_set_learning_momentum(ann, 0.1f);
    fann_set_train_error_function(ann, FANN_ERRORFUNC_LINEAR);
    /* No report, and a goal no error reaches: every epoch runs. */
    fann_train_on_file(ann, argv[5], epochs, 0, -1.0f);
    const int saved = fann_save(ann, argv[6]);
    fann_destroy(ann);
    return saved == 0 ? 0 : 1;
}
