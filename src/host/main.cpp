// The host: hands the command line to the application module and returns its exit code.
#include "app_entry.h"

int main(int argc, char** argv) {
    return kolvaneRun(argc, argv);
}
