/* A switch with a default: the header numbers the cases 1, 2, 3 in
   their order and labels the default F. */
int apply(int op, int a, int b)
{
    int r;
    switch (op) {
    case '+':
        r = a + b;
        break;
    case '-':
        r = a - b;
        break;
    case '*':
        r = a * b;
        break;
    default:
        r = 0;
    }
    return r;
}
