/* A main that ends without a return statement exits with status 0. The
   last call leaves a non-zero value in the return register. */
int seen;

__attribute__((noinline)) int bump(int v) { return seen += v; }

int main(void) { bump(3); }
