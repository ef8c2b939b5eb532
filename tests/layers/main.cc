// Links one layer's library whole against the layers below it and nothing
// else: a call into a layer above it is an undefined symbol here.
int main() {
  return 0;
}
