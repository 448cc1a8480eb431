#pragma once

#include <QAbstractButton>
#include <QObject>

// Connects a button's click to a handler of a form, passing the button as the sender. The handler
// runs through the form's Handle, so an error it raises is shown and goes no further.
template <class Form>
void BindClick(QAbstractButton *button, Form *form, void (Form::*handler)(QObject *)) {
    QObject::connect(button, &QAbstractButton::clicked, form,
                     [form, button, handler] { form->Handle([&] { (form->*handler)(button); }); });
}
