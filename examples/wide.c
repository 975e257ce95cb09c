/* A wide drawing: ten cases side by side need more than one page of
   80 columns, so with -p80 the drawing is two pages wide, and kelt
   writes it page after page, each page behind a form feed. */
void on_key(int key)
{
    switch (key) {
    case 'h':
        left();
        break;
    case 'j':
        down();
        break;
    case 'k':
        up();
        break;
    case 'l':
        right();
        break;
    case 'i':
        insert();
        break;
    case 'x':
        erase();
        break;
    case 'u':
        undo();
        break;
    case 'w':
        save();
        break;
    case 'q':
        quit();
        break;
    default:
        beep();
    }
}
