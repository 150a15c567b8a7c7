// Stands in for ZORBIT.exe and ZORBITUpdate.exe in the installer test while
// the build has no such programs yet.
int main() { return 0; }
