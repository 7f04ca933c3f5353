// Linked with one layer's every object to prove that the layer needs nothing
// from above it; never run.
int main() { return 0; }
