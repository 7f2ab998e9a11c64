// Loaded by the dynamic library tests.
extern "C" __attribute__((visibility("default"))) int QuentaTestAdd(int a, int b) {
    return a + b;
}
extern "C" __attribute__((visibility("default"))) const char* QuentaTestName() {
    return "plugin";
}
extern "C" int QuentaTestHidden() {
    return 7;
}
