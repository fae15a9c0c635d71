// The help texts: one per command, and the options every command takes.
#include "CommandLine.h"

#include "NetworkView.h"

namespace NorvelHost {

namespace {

// The help of each command, without the options every command takes.
std::string InfoUsage() {
    // The other commands leave --plugin to CommonUsage; it is named here because it also chooses
    // whose identification is shown. The adjacent literals are joined into one string, so each
    // line needs its own newline, and a missing one would run two lines of help together. The last
    // newline counts as well: CommonUsage is appended directly after it.
    return "usage: norvel info [--plugin MODULE]\n"
           "Shows each installed module's identification (or that of --plugin's):\n"
           "description, reference, author, paradigm version, the library versions it\n"
           "was built against, paradigm name and implemented object types.\n";
}

// The options are described in the terms of Program::New, which seeds the generator before
// anything is drawn, applies the settings next and only then inserts layers and tracts. That order
// is why one command line with --seed builds the same net again, and why --init-wts and --set can
// still affect the initial weights. ApplySettings takes the shorthands before the --set list, so
// when both name one parameter, --set has the last word.
std::string NewUsage() {
    // Layers are numbered from 0 in the order of the list, and Program::New translates these
    // numbers into the paradigm's own slots. With 2,2,1 and no --tract it makes the tracts 0:1 and
    // 1:2; a single --tract replaces the whole chain, so every tract wanted must then be given.
    // The figures for the layer range and the defaults of "Eta", "Alpha" and "InitWts" are plain
    // text here, not read from a module; the first two defaults stand in TrainUsage as well and
    // have to change in both places.
    return "usage: norvel new --layers LIST [--tract FROM:TO]... [--seed N] [--init-wts X] [-o OUT]\n"
           "       norvel new --for PREFIX.prep.json [--hidden LIST] [--seed N] [-o OUT]\n"
           "Builds a new network and writes it as an NNML document.\n"
           "  --for PREP       the input and output layers as the preparation of data PREP\n"
           "                   (from prepare) needs them, with the hidden layers of\n"
           "                   --hidden between (W or WxH each, as --layers)\n"
           "  --layers LIST    layers in order, comma-separated W or WxH: 2,2,1 or 8x8,16,4;\n"
           "                   W and H from 1 to 1000 each (the range of Retrovane.np), so\n"
           "                   the largest layer is 1000x1000; a layer of 1024 nodes is\n"
           "                   32x32. At most 1000 layers, and the whole network within\n"
           "                   the paradigm's storage bound (the README gives the\n"
           "                   module's); a network beyond it is refused\n"
           "  --tract FROM:TO  a tract between two layers, by number from 0; repeat the\n"
           "                   option for more (default: a chain from each layer to the next)\n"
           "  --seed N         seed the generator first: the same command builds the same\n"
           "                   net (default: seeded anew every run)\n"
           "  --init-wts X     initial weights and biases are drawn uniformly from -X to X;\n"
           "                   kept in the network as \"InitWts\" (default 0.5)\n"
           "  --set NAME=VALUE set the General parameter NAME of the paradigm's catalogue\n"
           "                   before the network is built; repeat it for more\n"
           "  -o OUT           write the document to OUT\n"
           "A new network learns with \"Eta\" 0.6 and \"Alpha\" 0.1 (train --eta, --alpha).\n";
}

// What is said here about files mirrors Program::CheckTrainFiles: -o and --checkpoint may name
// NET, while --log may not, and none of the three may name the pattern file or the test set. Two
// outputs may not share a file either, unless it is a character device such as /dev/null. A change
// to those rules needs a change to this text. Option descriptions start after 19 columns, so an
// option of up to 16 characters, such as --set NAME=VALUE, fits before its text; a longer one,
// such as --pattern-memory MIB, gets a line of its own.
std::string TrainUsage() {
    // --epochs is the number of the last epoch, not a count to add: --epochs 500 --resume 200 runs
    // epochs 201 to 500. The state file is written as FILE.state but looked up as NET.state,
    // because a resumed run is given the checkpoint as its NET. The exit codes are 128 plus the
    // signal's number: 2 for SIGINT gives 130, 15 for SIGTERM 143 and 1 for SIGHUP 129. At 8 bytes
    // a value, the default 2048 MiB hold 268,435,456 values; a network with 2 inputs and 1 output
    // uses 3 of them for each pattern.
    return "usage: norvel train NET PATTERNS [--epochs N] [--eta X] [--alpha X] [--goal E]\n"
           "         [--test FILE [--patience N] [--keep-best]] [--shuffle [--seed N]]\n"
           "         [--checkpoint FILE --checkpoint-every N] [--resume K] [--log CSV] [-o OUT]\n"
           "Trains NET on PATTERNS (inputs and targets on every line; for a paradigm\n"
           "without targets the inputs, then labels or nothing) and writes the trained\n"
           "network. Each epoch presents every pattern once and learns from it, in file\n"
           "order unless --shuffle is given.\n"
           "  --epochs N       the last epoch of the run (default 1000)\n"
           "  --set NAME=VALUE set the General parameter NAME (as the paradigm's catalogue\n"
           "                   names it) before training; repeat it for more\n"
           "  --eta X          learning rate, kept in the network as \"Eta\" (default: the\n"
           "                   network's own, 0.6 in a new one)\n"
           "  --alpha X        momentum, kept as \"Alpha\" (default: the network's own, 0.1\n"
           "                   in a new one)\n"
           "  --goal E         stop as soon as an epoch's summed squared error is at most E\n"
           "                   (default: no goal)\n"
           "  --test FILE      after every epoch, the summed squared error on the patterns\n"
           "                   of FILE, from passes forward only: nothing is learned from\n"
           "                   them (default: no test set)\n"
           "  --patience N     stop when the test error has not fallen for N epochs\n"
           "                   (default: never)\n"
           "  --keep-best      write the network of the epoch with the lowest test error\n"
           "                   (default: that of the last epoch)\n"
           "  --shuffle        present the patterns in a new order every epoch, drawn from\n"
           "                   the seed and the epoch's number\n"
           "  --seed N         the seed of --shuffle (default: drawn, and reported, so that\n"
           "                   the run can be repeated; without --shuffle it is refused)\n"
           "  --checkpoint FILE --checkpoint-every N\n"
           "                   write the network to FILE after every N'th epoch, whole or\n"
           "                   not at all (it may name NET); with --test, FILE.state\n"
           "                   beside it holds the lowest test error, its epoch and with\n"
           "                   --keep-best its network\n"
           "  --resume K       the epochs already run on NET, a checkpoint: the same command\n"
           "                   with --resume K runs epochs K+1 to --epochs, numbered and\n"
           "                   shuffled as the whole run, with the early-stopping record of\n"
           "                   NET.state. A document holds no momentum terms, so a resumed\n"
           "                   run restarts its momentum at zero; only by that does it\n"
           "                   differ from the uninterrupted run (default 0)\n"
           "  --log CSV        write epoch,error lines to CSV (epoch,error,test_error with\n"
           "                   --test); errors are summed squared errors. Written as\n"
           "                   training goes (out at least every tenth of a second, so\n"
           "                   tail -f follows it); '-' is standard output when -o names\n"
           "                   a file\n"
           "  --prep PREP      PATTERNS and --test FILE are raw CSV files, turned into\n"
           "                   patterns row by row by the preparation PREP (from prepare)\n"
           "  --pattern-memory MIB\n"
           "                   the memory in MiB that PATTERNS, and --test, may each take\n"
           "                   when held, at 8 bytes a value (default 2048; 512 on 32-bit\n"
           "                   systems); a file that needs more is refused at its line\n"
           "  -o OUT           write the trained network to OUT (may name NET)\n"
           "Checkpoints and the network written have --precision digits.\n"
           "Ctrl-C (or SIGTERM, SIGHUP) ends the epoch after the pattern being learned and\n"
           "writes the network trained so far (with --keep-best, the best epoch's), then\n"
           "exits with 130 (143, 129), also when it came during the final save; a second one\n"
           "ends at once and writes nothing, as does any other signal that ends a program\n"
           "(SIGQUIT, SIGUSR1, ...), and any signal while NET or the patterns are read.\n"
           "A signal ignored at the start (nohup) stays ignored.\n"
           "An epoch whose error is not finite stops the run with an error, and nothing\n"
           "is written. A target outside 0 to 1, which logistic outputs never leave, gives\n"
           "a warning naming the first such line.\n";
}

// The layout described here is built by RunLine in this order: inputs, outputs, the answer of a
// preparation, targets, error. It puts two blanks after each group and strips those left at the
// end, so a line without an error does not end in blanks. Scripts may split on the double blank,
// which makes the order and the spacing part of what the command promises.
std::string RunUsage() {
    // Patterns are read, swept and printed one at a time, and the output is flushed before more
    // input is waited for, so the command can stand in a pipe. The total therefore comes last, and
    // a file without targets gets neither errors nor a total. Asking for --targets on such a file
    // is an error, not an empty group. A paradigm that learns without targets supplies each
    // pattern's error itself, so its lines end with one in any case.
    return "usage: norvel run NET PATTERNS [--inputs] [--targets] [-o OUT]\n"
           "Prints the output layer's activations for every pattern, one line each.\n"
           "When PATTERNS holds targets, each line ends with the pattern's squared error\n"
           "and a last line gives the total. Groups of columns are two blanks apart.\n"
           "  --inputs         the pattern's inputs first, before the outputs\n"
           "  --targets        the pattern's targets after the outputs (PATTERNS must\n"
           "                   hold them)\n"
           "  --prep PREP      PATTERNS is a raw CSV file, prepared row by row by PREP\n"
           "                   (from prepare); each line then gives after the outputs the\n"
           "                   predicted class, or the value on the target's own scale\n"
           "  -o OUT           write the lines to OUT instead of standard output\n";
}

// This wording has to agree with EvaluationReport::Text, which prints the same rules beside the
// accuracy: the largest output, or at least 0.5 for a single one. Targets count as classes within
// 0.1, so 0.95 and 0.05 still pass for 1 and 0. With --prep the preparation decides instead: a
// numeric target is never reported as classes, however close its values lie to 0 and 1.
std::string TestUsage() {
    // The error on the target's own scale is the root of the mean squared error, stretched from
    // the range 0.1 to 0.9 back to the target's range. For a target that ran from 0 to 80 in
    // training the factor is 80 / 0.8 = 100, so a mean squared error of 0.0004 gives 0.02 * 100 =
    // 2 units. With --json it is added to the same object as target_rms_error.
    return "usage: norvel test NET PATTERNS [--json]\n"
           "Runs every pattern of PATTERNS (inputs and targets on every line) through NET,\n"
           "learning nothing, and prints the number of patterns, the summed squared error\n"
           "and the mean squared error (per output value). When the targets name classes\n"
           "(every pattern one-hot, or 0 or 1 for one output; within 0.1) it also prints\n"
           "the accuracy, the predicted class being the largest output (for one output:\n"
           "class 1 when the output is at least 0.5), and the confusion matrix, a row per\n"
           "target class and a column per predicted class.\n"
           "  --json           the same as one JSON object, numbers with 17 digits\n"
           "  --prep PREP      PATTERNS is a raw CSV file, prepared row by row by PREP\n"
           "                   (from prepare); the classes are then named by the target's\n"
           "                   values, and for a numeric target the error is also given on\n"
           "                   its own scale\n";
}

// Here -o is a prefix and not a file, which is why Program::Dispatch leaves its usual check of the
// output to the command itself. The command also runs without a paradigm module, as it only turns
// one set of files into another. The three suffixes are spelled out because later commands are
// given these names: PREFIX.prep.json goes to new --for and to the --prep of train, test and run.
std::string PrepareUsage() {
    // The statistics come from the training part alone, so that nothing of the test part reaches
    // the scaling. With a numeric target running from 20 to 60 in training, 40 becomes 0.1 + 0.8 *
    // 20 / 40 = 0.5; a value beyond that range in a later row lands outside 0.1 to 0.9. A column's
    // kind follows from its first value, so class numbers such as 1, 2, 3 count as numeric unless
    // --categorical names the column.
    return "usage: norvel prepare DATA.csv --target COLUMN [--inputs COLUMNS] [--categorical COLUMNS]\n"
           "         [--scale minmax|standard|none] [--split FRACTION [--seed N]] [--missing drop]\n"
           "         -o PREFIX\n"
           "Turns a CSV file with a header (fields separated by commas, semicolons or tabs;\n"
           "quoted as RFC 4180 says) into pattern files for the network, and writes how:\n"
           "PREFIX.train.txt, PREFIX.test.txt (with --split) and PREFIX.prep.json, which\n"
           "new --for, and train, test and run --prep, apply to new rows. A column is\n"
           "numeric when its first value is a number, otherwise categorical.\n"
           "  --target COLUMN  the column to learn: categorical, one output per class\n"
           "                   (named by its values); numeric, one output, its range in the\n"
           "                   training part mapped onto 0.1 to 0.9 and back\n"
           "  --inputs COLUMNS the input columns, comma-separated (default: every other);\n"
           "                   a categorical one gives one input per value (one-hot)\n"
           "  --categorical COLUMNS\n"
           "                   read these columns as categories even where they hold\n"
           "                   numbers (a target of class numbers, say)\n"
           "  --scale S        numeric inputs by the training part's statistics: minmax\n"
           "                   onto 0 to 1 (default), standard (mean 0, deviation 1), none\n"
           "  --split FRACTION the training part's share, between 0 and 1 (0.7: 70%);\n"
           "                   stratified by class when the target is categorical; the\n"
           "                   rest is the test part (default: every row trains)\n"
           "  --seed N         the seed of the split (default: drawn, and reported)\n"
           "  --missing drop   leave out rows with a missing (empty, NA, NaN, ?) or\n"
           "                   unreadable value, and count them (default: refuse them,\n"
           "                   naming the line and column)\n"
           "  -o PREFIX        where the three files go\n"
           "Constant columns and classes of one row are reported.\n";
}

// Object names put the destination first: Tract(2,1) leads from layer 1 into layer 2. The --tract
// option of new has it the other way round, 1:2 for the same tract, so both orders are spelled out
// in their texts and must not be mixed up when either is edited.
std::string ShowUsage() {
    // The limit is taken from NetworkView, so the help follows when the constant changes. The
    // literals on either side are each joined first and then added to the std::string that
    // to_string returns; without that string between them, the two could not be added with +.
    return "usage: norvel show NET [OBJECT] [--summary] [--weights] [--all]\n"
           "Lists every layer, node, tract and connection of NET with its name and values;\n"
           "for a network of more than " + std::to_string(NetworkView::kListingLimit) +
           " nodes and weights, the summary instead.\n"
           "OBJECT names one object, listed with what lies under it:\n"
           "  General          the network's own values (\"Eta\", \"Alpha\", ...)\n"
           "  Layer(i)         layer i, its nodes Node(k) and the tracts into it (in a\n"
           "                   network from new, the layers are numbered from 0 in the\n"
           "                   order of --layers)\n"
           "  Tract(to,from)   the tract from layer `from` into layer `to`; its connections\n"
           "                   are Weight(to,from): from node `from` of the source layer to\n"
           "                   node `to` of the layer it leads to\n"
           "  --summary        a line per layer and tract: its shape, the count of its\n"
           "                   values (a layer's \"Bias\", a tract's \"Weight\") and their\n"
           "                   minimum, maximum, mean and standard deviation\n"
           "  --weights        every tract at or under OBJECT as a matrix: a row per node\n"
           "                   it leads to, a column per node it comes from\n"
           "  --all            list every value however many there are\n";
}

// Of the four pictures, curve alone needs no paradigm module: Program::Run skips opening one for
// it, as it is drawn from logs. The object name is shown in single quotes because a shell would
// otherwise take the parentheses for its own syntax.
std::string PlotUsage() {
    // Patterns are counted from 1 for --pattern, while layers and nodes count from 0. Summed
    // errors grow with the size of a set, so they do not compare directly: a sum of 8 over 400
    // patterns and one of 2 over 100 are both 0.02 per pattern. That is why means are the default
    // once test errors are drawn, and why train logs its pattern counts. A resolution of N stands
    // for N * N points, 10,000 at the default 100 and 90,000 at 300.
    return "usage: norvel plot curve LOG.csv [LOG2.csv ...] [--log-scale] [--goal E] [--errors sum|mean]\n"
           "                  [-o OUT]\n"
           "       norvel plot net NET [--color act|bias] [--patterns FILE --pattern K] [-o OUT]\n"
           "       norvel plot weights NET 'Tract(to,from)' [--fields] [-o OUT]\n"
           "       norvel plot regions NET PATTERNS [--resolution N] [-o OUT]\n"
           "Draws a picture as a standalone SVG document (any browser shows it).\n"
           "  curve            the error per epoch of the --log files of train, the test\n"
           "                   error dashed where a log has it; each file its own colour\n"
           "  --log-scale      a logarithmic error axis\n"
           "  --goal E         the goal as a line, a summed training error as train --goal\n"
           "  --errors sum|mean\n"
           "                   summed errors over each set, or means per pattern (default:\n"
           "                   means where test errors are drawn, as the sets differ in\n"
           "                   size, and the logs record their pattern counts)\n"
           "  net              the layers in learning order, input at the left, each the\n"
           "                   grid of its nodes; the tracts with their sizes and weight\n"
           "                   ranges; every connection where both layers have at most\n"
           "                   32 nodes\n"
           "  --color act|bias fill the nodes by activation (default) or by bias\n"
           "  --patterns FILE --pattern K\n"
           "                   the activations after a forward pass of the K'th pattern\n"
           "                   of FILE (from 1)\n"
           "  weights          a tract's weights as a heat map, a row per node of the\n"
           "                   to-layer; larger than 128 a side, averages of blocks\n"
           "  --fields         one image per to-node, its weights on the from-layer's grid\n"
           "  regions          for a network with two inputs, the output over the input\n"
           "                   plane (the patterns' range and a tenth more on each side)\n"
           "                   with the 0.5 line, or the largest of several outputs; the\n"
           "                   patterns of PATTERNS as points coloured by their targets\n"
           "  --resolution N   samples along each axis, 2 to 300 (default 100)\n"
           "  -o OUT           write the picture to OUT\n";
}

// There is no -o to describe here, and Program::Dispatch makes no check of an output for this
// command: what is saved goes to NET, to a download or to a recovery file.
std::string StudioUsage() {
    // Without --port the port differs from run to run, so the printed line is the way to learn the
    // address. By default unsaved work goes to a recovery file and NET stays as it was;
    // --save-on-exit gives up that separation.
    return "usage: norvel studio [NET] [--patterns FILE]... [--port N] [--open] [--bind ADDRESS]\n"
           "                    [--save-on-exit]\n"
           "Serves the studio, a page in your browser to build, train, inspect, edit and\n"
           "save a network. Prints the page's address once (studio: http://...) and\n"
           "serves until Ctrl-C. The address holds a key that only this run knows.\n"
           "Ctrl-C with unsaved changes saves the network beside NET as NAME.recovery.nnml\n"
           "(studio.recovery.nnml here without NET) and says where; a second Ctrl-C ends\n"
           "at once.\n"
           "  NET              the network to open; the page's Save writes it back, whole\n"
           "                   or not at all; a NET that does not exist yet is created by\n"
           "                   Save (default: a new network, downloaded from the page)\n"
           "  --patterns FILE  a pattern file to offer in the page; repeat for more\n"
           "  --port N         listen on port N (default: a free port)\n"
           "  --open           open the page in the desktop's browser\n"
           "  --bind ADDRESS   listen on ADDRESS instead of 127.0.0.1: anyone who can\n"
           "                   reach it and has the address's key can use the studio\n"
           "  --save-on-exit   Ctrl-C saves unsaved changes to NET itself\n";
}

// Shown when no command is named. Unlike the others on the list, sweep and check have no text in
// this file: Program::Run recognises them before the command line is parsed and prints their own
// usage for help, without the common options. A new command that goes through the parser needs a
// line here, a text of its own, and a case in both CommandLine::Usage and Program::Dispatch.
std::string ProgramUsage() {
    // The counts in a pattern line come from the network, not from the file: for layers 2,2,1 the
    // line "0 1 1" is two inputs and one target. The names of objects are explained here once for
    // the whole program, as options and listings both use them.
    return "usage: norvel COMMAND [ARGUMENTS] [OPTIONS]\n"
           "Builds, trains, runs, inspects and saves networks through a paradigm module.\n"
           "\n"
           "Commands:\n"
           "  info                  the installed modules' identification\n"
           "  prepare DATA.csv      pattern files from a CSV file, and how they were made\n"
           "  new --layers LIST     build a new network\n"
           "  train NET PATTERNS    train a network\n"
           "  run NET PATTERNS      the output activations for every pattern\n"
           "  test NET PATTERNS     errors, accuracy and confusion matrix on PATTERNS\n"
           "  show NET [OBJECT]     the objects of a network with their values\n"
           "  plot PICTURE ...      an SVG picture: curve, net, weights or regions\n"
           "  sweep NET PATTERNS    many training runs (a grid of values) on every core\n"
           "  studio [NET]          build, train and inspect networks in the browser\n"
           "  check MODULE          the checks every paradigm module must pass\n"
           "  help [COMMAND]        this text, or that of one command\n"
           "\n"
           "Pattern files: one pattern per line, values separated by blanks or commas;\n"
           "blank lines and lines starting with '#' are ignored. A line holds the input\n"
           "layer's node count of values, then (for train and test always, for run\n"
           "optionally) the output layer's node count of targets. FANN's training files\n"
           "(a first line \"patterns inputs outputs\", then a line of inputs and a line of\n"
           "outputs per pattern) are read as they are.\n"
           "\n"
           "Objects are named as the paradigm names them: General is the network as a\n"
           "whole (\"Eta\", \"Alpha\", \"InitWts\", ...); Layer(i) is layer i; Node(k) node k\n"
           "of its layer; Tract(to,from) the weights from layer `from` into layer `to`;\n"
           "and Weight(to,from) in a tract the weight from node `from` of the source\n"
           "layer to node `to` of the layer the tract leads to.\n"
           "'norvel COMMAND --help' or 'norvel help COMMAND' describes one command.\n";
}

// What every command's help ends with.
std::string CommonUsage() {
    // The first newline makes the blank line between a command's own text and this part. There are
    // two defaults for --precision: saved documents take 17 digits, while run, test and show ask
    // whether the option was given and otherwise print fewer. NET can come from standard input
    // although its beginning may already have been read to choose the module, because
    // Program::LoadNetwork goes on reading from that same buffer. An output appears under its name
    // only after it is complete, so a command that fails leaves the earlier file in place.
    return "\nOptions for every command:\n"
           "  --plugin MODULE  the paradigm module: a file, or the name of an installed one\n"
           "                   (NAME for NAME.np beside the program, in its module folder\n"
           "                   or in the build tree). Default: the installed module whose\n"
           "                   catalogue has every General parameter that NET names; for\n"
           "                   new and studio without NET, the build's default module\n"
           "  --precision P    significant digits of real numbers in saved documents,\n"
           "                   1 to 17 (default 17, lossless; 6 gives the classic form);\n"
           "                   when given, also the digits that run, test and show print\n"
           "                   (default there 6)\n"
           "  --help           this text ('norvel help COMMAND' is the same)\n"
           "  --version        the program's version and that of its Paradigms library\n"
           "  --lenient        (train, run, test, show, plot) take a document as the reader\n"
           "                   leaves it, without checking that it gave the whole network\n"
           "NET, PATTERNS and --test FILE may be '-' for standard input (one of them at a\n"
           "time). Without -o, a document goes to standard output; progress and messages\n"
           "go to standard error. An output file is written beside its target (through a\n"
           "symbolic link, beside the file it leads to) with the target's mode, and\n"
           "replaces it only when every output of the command is complete; devices, FIFOs\n"
           "and sockets are written directly. Documents and pattern files are read as\n"
           "they come; a pattern file holds one pattern per line, each value at most 100\n"
           "characters long.\n";
}

}  // namespace

// Builds the whole text afresh at each call and prints nothing; Program::Run writes it to standard
// output and reports a failure if it cannot get out.
std::string CommandLine::Usage(Command command) {
    std::string text;
    // Without a default case, a compiler that warns of unhandled enumerators can point out a
    // command added without its text; such a command would show the common options alone.
    switch (command) {
        case Command::Info: text = InfoUsage(); break;
        case Command::New: text = NewUsage(); break;
        case Command::Train: text = TrainUsage(); break;
        case Command::Run: text = RunUsage(); break;
        case Command::Test: text = TestUsage(); break;
        case Command::Show: text = ShowUsage(); break;
        case Command::Plot: text = PlotUsage(); break;
        case Command::Studio: text = StudioUsage(); break;
        case Command::Prepare: text = PrepareUsage(); break;
        // None stands for a command line that names no command, so plain --help gives the
        // program's own text.
        case Command::None: text = ProgramUsage(); break;
    }
    return text + CommonUsage();
}

}  // namespace NorvelHost
