/*
 * Passes the arguments on; the result of run() becomes the exit status.
 */
#include "app/app.hpp"

int main(int argc, char** argv) {
    return tovu::verazed::run(argc, argv);
}
