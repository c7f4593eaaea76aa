#include "app/app.hpp"

int main(int argc, char** argv) {
    return tovu::rec::app::run_main(argc, argv);
}
