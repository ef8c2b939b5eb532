// dornavik-merge: merges two database files into a third.
int main() {
  return 0;
}
