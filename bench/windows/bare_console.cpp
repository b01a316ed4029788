// The floor of a start under wine: a console program that does nothing,
// from its start to its end. What it takes is wine's own start of a process.
int main() { return 0; }
