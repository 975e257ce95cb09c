/* Branches: an if without else (its -F column stays empty), an if
   with else, and an else-if chain that ends in an else. */
const char *grade(int score, int bonus)
{
    const char *g;
    if (bonus)
        score = score + 5;
    if (score > 100)
        score = 100;
    else
        score = score - score % 5;
    if (score >= 90) {
        g = "A";
    } else if (score >= 75) {
        g = "B";
    } else if (score >= 50) {
        g = "C";
    } else {
        g = "F";
    }
    return g;
}
