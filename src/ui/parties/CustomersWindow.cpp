/*
 * Edits customers together with their objects and the note of each object. The customer list
 * drives the form: selecting a row loads the record and the customer's objects, and selecting an
 * object loads its note into a memo that is stored back when focus leaves it or the selection
 * moves. m_loadedId and m_loadedName remember which stored customer the form came from; save uses
 * them to tell a new record from a rename, and note storing uses them to find the owning customer.
 * m_noteObject names the object whose note is in the memo. Every register access goes through run,
 * which gets a fresh CustomerRegistry, and the tick boxes for address parts and legal data are
 * kept in the settings file.
 */
#include "ui/parties/CustomersWindow.h"

#include "core/common/TextUtil.h"
#include "core/parties/PartyNames.h"
#include "core/parties/PartyRegisters.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "ui/common/ColumnsWidget.h"
#include "ui/common/Prompts.h"
#include "ui/common/VerticalScrollArea.h"
#include "ui/common/WindowFit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// Leaving the note field stores the note.
class FocusOut : public QObject
{
public:
    // Wraps a callback that runs on every FocusOut of the watched object.
    FocusOut(QObject *parent, std::function<void()> done) : QObject(parent), m_done(std::move(done))
    { }
    // Returns false, so the focus event still reaches the note field itself.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_done();
        return false;
    }

private:
    std::function<void()> m_done;
};

} // namespace

CustomersWindow::CustomersWindow(std::unique_ptr<PartyRegisters> registers, QWidget *parent)
    : QDialog(parent), m_registers(std::move(registers))
{
    setObjectName(QStringLiteral("TZakazAndObject"));
    setWindowTitle(QStringLiteral("Заказчики и объекты"));
    buildWindow();
}

void CustomersWindow::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    auto *body = new ColumnsWidget;

    // The lists.
    auto *lists = new QVBoxLayout;
    lists->addWidget(new QLabel(QStringLiteral("Заказчики")));
    m_customers = new QListWidget;
    m_customers->setObjectName(QStringLiteral("ListBoxZakaz"));
    m_customers->setMinimumWidth(240);
    // The stretch factors 3 and 2 give the customer list three fifths of the spare height and the
    // object list two fifths.
    lists->addWidget(m_customers, 3);
    auto *customerButtons = new QHBoxLayout;
    auto *addCustomer = new QPushButton(QStringLiteral("Добавить заказчика"));
    addCustomer->setObjectName(QStringLiteral("spdAddCustomer"));
    auto *delCustomer = new QPushButton(QStringLiteral("Удалить заказчика"));
    delCustomer->setObjectName(QStringLiteral("spdDelZakaz"));
    customerButtons->addWidget(addCustomer);
    customerButtons->addWidget(delCustomer);
    lists->addLayout(customerButtons);
    lists->addWidget(new QLabel(QStringLiteral("Объекты")));
    m_objects = new QListWidget;
    m_objects->setObjectName(QStringLiteral("ListBoxObject"));
    lists->addWidget(m_objects, 2);
    auto *objectButtons = new QHBoxLayout;
    auto *addObject = new QPushButton(QStringLiteral("Добавить объект"));
    addObject->setObjectName(QStringLiteral("spdAddObject"));
    auto *delObject = new QPushButton(QStringLiteral("Удалить объект"));
    delObject->setObjectName(QStringLiteral("spdDelObject"));
    auto *editObject = new QPushButton(QStringLiteral("Переименовать"));
    editObject->setObjectName(QStringLiteral("spdEditObject"));
    editObject->setToolTip(QStringLiteral("Редактировать наименование объекта"));
    objectButtons->addWidget(addObject);
    objectButtons->addWidget(delObject);
    objectButtons->addWidget(editObject);
    lists->addLayout(objectButtons);
    lists->addWidget(new QLabel(QStringLiteral("Заметка для объекта")));
    m_objectNote = partyfields::memo(this, "EditNoteObect", 3);
    m_objectNote->setPlaceholderText(QStringLiteral("Объект не выбран"));
    // The note stays disabled until objectSelected picks an object. storeObjectNote skips a
    // disabled field, so a note can't be written without a known object.
    m_objectNote->setEnabled(false);
    // The filter is parented to the window, so it lives as long as the window does.
    m_objectNote->installEventFilter(new FocusOut(this, [this] { storeObjectNote(); }));
    lists->addWidget(m_objectNote);
    body->addColumn(lists);

    // Contact data and address.
    auto *contact = new QVBoxLayout;
    auto *form = new QGridLayout;
    m_name = partyfields::lineEdit(this, "EditFIO");
    m_name->setPlaceholderText(QStringLiteral("Новый заказчик"));
    m_address = partyfields::memo(this, "EditAdress", 2);
    m_phone = partyfields::lineEdit(this, "EditPhone");
    m_fax = partyfields::lineEdit(this, "EditFax");
    m_email = partyfields::lineEdit(this, "EditEmail");
    int row = 0;
    for (const auto &[label, field] :
         {std::pair<const char16_t *, QWidget *> {u"ФИО (наименование)", m_name},
          {u"Адрес +", m_address},
          {u"Телефон(ы)", m_phone},
          {u"Факс", m_fax},
          {u"E-mail", m_email}}) {
        form->addWidget(new QLabel(QString::fromUtf16(label)), row, 0, Qt::AlignTop);
        form->addWidget(field, row++, 1);
    }
    contact->addLayout(form);

    auto *addressBox = new QGroupBox(QStringLiteral("Адрес по частям"));
    auto *addressGrid = new QGridLayout(addressBox);
    m_detailAddress = new QCheckBox(QStringLiteral("Детализиция адреса для создания папок"));
    m_detailAddress->setObjectName(QStringLiteral("CheckBoxDetailAddress"));
    addressGrid->addWidget(m_detailAddress, 0, 0, 1, 2);
    // addTickedFields fills each Part's box and edit and returns the next free grid row, where the
    // hint goes.
    row = partyfields::addTickedFields(
        this, addressGrid, 1,
        {{&m_region, "CheckBoxRegion", "EditRegion", u"Область"},
         {&m_area, "CheckBoxArea", "EditArea", u"Район"},
         {&m_city, "CheckBoxCity", "EditCity", u"Город"},
         {&m_street, "CheckBoxStreet", "EditStreet", u"Улица"},
         {&m_house, "CheckBoxHouse", "EditHouse", u"Номер дома"},
         {&m_apartment, "CheckBoxApartment", "EditApartment", u"Номер квартиры"}});
    auto *hint = new QLabel(QStringLiteral("*В полях НЕ нужно дописывать обл., г., р-он, д., кв."));
    hint->setWordWrap(true);
    addressGrid->addWidget(hint, row++, 0, 1, 2);
    auto *writeAddress = new QPushButton(QStringLiteral("Записать детализацию в поле Адрес"));
    writeAddress->setObjectName(QStringLiteral("apdAddress"));
    addressGrid->addWidget(writeAddress, row, 0, 1, 2);
    contact->addWidget(addressBox);
    contact->addStretch();
    body->addColumn(contact);

    // Requisites and the legal data line.
    auto *legal = new QVBoxLayout;
    auto *reqBox = new QGroupBox(QStringLiteral("Юридические данные"));
    auto *reqGrid = new QGridLayout(reqBox);
    // build returns the next free row, so the boss and chief accountant rows follow the
    // requisites.
    row = m_req.build(this, reqGrid, 0,
                      {"EditINN", "EditOKPO", "EditKPP", "EditBank", "EditAccount",
                       "EditKorAccount", "EditBIK", "EditCertificate", "MemoPasport"});
    m_boss = partyfields::lineEdit(this, "EditBoss");
    m_chiefAccountant = partyfields::lineEdit(this, "EditGlavbuh");
    reqGrid->addWidget(new QLabel(QStringLiteral("Руководитель")), row, 0);
    reqGrid->addWidget(m_boss, row++, 1);
    reqGrid->addWidget(new QLabel(QStringLiteral("Главный бухгалтер")), row, 0);
    reqGrid->addWidget(m_chiefAccountant, row++, 1);
    legal->addWidget(reqBox);
    auto *writeLegal = new QPushButton(QStringLiteral("Записать отмеченные юридические данные"));
    writeLegal->setObjectName(QStringLiteral("spdUridDan"));
    legal->addWidget(writeLegal);
    m_legalLine = partyfields::memo(this, "Memo1", 3);
    legal->addWidget(m_legalLine);
    m_addLegalToName = new QCheckBox(QStringLiteral("Добавлять к имени заказчика в смете"));
    m_addLegalToName->setObjectName(QStringLiteral("CheckBoxUridDan"));
    legal->addWidget(m_addLegalToName);
    legal->addStretch();
    body->addColumn(legal);

    auto *scroll = new VerticalScrollArea(this);
    scroll->setContents(body);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    m_saveButton = new QPushButton(QStringLiteral("Сохранить"));
    m_saveButton->setObjectName(QStringLiteral("btnOK"));
    m_saveButton->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(m_saveButton);
    buttons->addWidget(close);
    outer->addLayout(buttons);

    connect(m_customers, &QListWidget::currentRowChanged, this, [this] { loadSelectedCustomer(); });
    // A click on the already current object fires only itemClicked, while keyboard moves fire only
    // currentRowChanged; objectSelected ignores a repeat of the object whose note is already
    // loaded.
    connect(m_objects, &QListWidget::itemClicked, this, [this] { objectSelected(); });
    connect(m_objects, &QListWidget::currentRowChanged, this, [this] { objectSelected(); });
    connect(addCustomer, &QPushButton::clicked, this, &CustomersWindow::startNewCustomer);
    connect(delCustomer, &QPushButton::clicked, this, &CustomersWindow::deleteCustomer);
    connect(addObject, &QPushButton::clicked, this, &CustomersWindow::addObject);
    connect(delObject, &QPushButton::clicked, this, &CustomersWindow::deleteObject);
    connect(editObject, &QPushButton::clicked, this, &CustomersWindow::renameObject);
    connect(writeAddress, &QPushButton::clicked, this, &CustomersWindow::composeAddress);
    connect(writeLegal, &QPushButton::clicked, this, &CustomersWindow::composeLegalLine);
    connect(m_saveButton, &QPushButton::clicked, this, &CustomersWindow::saveCustomer);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_detailAddress, &QCheckBox::clicked, this, &CustomersWindow::detailAddressClicked);

    // Each tick box keeps its state in the settings store when the user changes it.
    runShown(this, [this] {
        IniFile ini(m_registers->settingsFile());
        m_detailAddress->setChecked(settings::folderByAddress.read(ini));
    });
    partyfields::SettingBoxes boxes = m_req.settingBoxes(settings::customerLegal, m_addLegalToName);
    // The six address-part boxes are added to the legal tick boxes, so one binding keeps all of
    // them in the settings file.
    boxes << std::pair {m_region.box, settings::folderByRegion}
          << std::pair {m_area.box, settings::folderByArea}
          << std::pair {m_city.box, settings::folderByCity}
          << std::pair {m_street.box, settings::folderByStreet}
          << std::pair {m_house.box, settings::folderByHouse}
          << std::pair {m_apartment.box, settings::folderByApartment};
    partyfields::bindToSettings(this, m_registers->settingsFile(), boxes,
                                [this] { emit settingsChanged(); });

    // The context menu of both lists.
    for (QListWidget *list : {m_customers, m_objects}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &at) {
            QMenu menu(this);
            QAction *del = menu.addAction(QStringLiteral("Удалить"));
            QAction *edit = menu.addAction(QStringLiteral("Редактировать"));
            // Delete is available whenever the list has a current item; rename applies only to
            // objects. The chosen action reuses the same handlers as the buttons, with their
            // checks and confirmations.
            del->setEnabled(list->currentItem() != nullptr);
            edit->setEnabled(list == m_objects && m_objects->currentItem());
            QAction *chosen = menu.exec(list->viewport()->mapToGlobal(at));
            if (chosen == del)
                list == m_customers ? deleteCustomer() : deleteObject();
            else if (chosen == edit)
                renameObject();
        });
    }
}

CustomersWindow::~CustomersWindow() = default;

void CustomersWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The list is reloaded only when nothing is selected, so reopening the window keeps the
    // customer the user left selected.
    if (!m_customers->currentItem())
        reloadList();
    fitWindowToContents(this);
    m_customers->setFocus();
}

// Each call loads a new CustomerRegistry. It returns false when runShown reports a failure.
bool CustomersWindow::run(const std::function<void(CustomerRegistry &)> &change)
{
    return runShown(this, [&] {
        CustomerRegistry registry = m_registers->customers();
        change(registry);
    });
}

void CustomersWindow::reloadList()
{
    QStringList names;
    run([&names](CustomerRegistry &r) { names = r.customerNames(); });
    // Signals are blocked so that clearing the list doesn't trigger loadSelectedCustomer. The form
    // is then emptied directly. The object list is left as it is; callers that need it empty clear
    // it themselves.
    const QSignalBlocker block(m_customers);
    m_customers->clear();
    m_customers->addItems(names);
    m_customers->setCurrentRow(-1);
    showRecord(CustomerRecord());
}

void CustomersWindow::reloadAndSelect(const QString &name)
{
    reloadList();
    QStringList names;
    for (int i = 0; i < m_customers->count(); ++i)
        names << m_customers->item(i)->text();
    // indexIn decides which list name matches. The unblocked setCurrentRow then runs
    // loadSelectedCustomer, which also refills the objects. A name that isn't found leaves nothing
    // selected and an empty form.
    const qsizetype found = PartyNames::indexIn(names, name);
    if (found >= 0)
        m_customers->setCurrentRow(int(found));
}

QString CustomersWindow::selectedCustomer() const
{
    return m_customers->currentItem() ? m_customers->currentItem()->text() : QString();
}

QString CustomersWindow::selectedObject() const
{
    return m_objects->currentItem() ? m_objects->currentItem()->text() : QString();
}

void CustomersWindow::loadSelectedCustomer()
{
    // The pending note is stored first, while m_loadedName still names the customer it belongs to;
    // showRecord replaces that name below.
    storeObjectNote();
    CustomerRecord record;
    QList<CustomerObject> objects;
    const QString name = selectedCustomer();
    if (!name.isEmpty()) {
        run([&](CustomerRegistry &r) {
            record = r.load(name);
            objects = r.objectsOf(name);
        });
    }
    showRecord(record);
    // Signals are blocked while objects are added, so no object becomes selected and the note
    // stays disabled until the user picks one.
    const QSignalBlocker block(m_objects);
    m_objects->clear();
    for (const CustomerObject &o : std::as_const(objects))
        m_objects->addItem(o.name);
}

void CustomersWindow::showRecord(const CustomerRecord &r)
{
    // m_loadedName is the name under which the shown customer is stored. Save passes it as the old
    // name, and note storing uses it as the owner.
    m_loadedId = r.id;
    m_loadedName = r.name;
    m_name->setText(r.name);
    m_address->setPlainText(r.address);
    m_phone->setText(r.phone);
    m_fax->setText(r.fax);
    m_email->setText(r.email);
    m_region.edit->setText(r.region);
    m_area.edit->setText(r.area);
    m_city.edit->setText(r.city);
    m_street.edit->setText(r.street);
    m_house.edit->setText(r.house);
    m_apartment.edit->setText(r.apartment);
    m_req.show(r);
    m_boss->setText(r.boss);
    m_chiefAccountant->setText(r.chiefAccountant);
    m_legalLine->setPlainText(r.legalLine);
    // Any note of the previous customer must already be stored, because the note state is dropped
    // here.
    m_noteObject.clear();
    m_objectNote->clear();
    m_objectNote->setEnabled(false);
}

CustomerRecord CustomersWindow::record() const
{
    CustomerRecord r;
    r.id = m_loadedId;
    r.name = m_name->text();
    r.address = m_address->toPlainText();
    r.phone = m_phone->text();
    r.fax = m_fax->text();
    r.email = m_email->text();
    r.region = m_region.edit->text();
    r.area = m_area.edit->text();
    r.city = m_city.edit->text();
    r.street = m_street.edit->text();
    r.house = m_house.edit->text();
    r.apartment = m_apartment.edit->text();
    m_req.take(r);
    r.boss = m_boss->text();
    r.chiefAccountant = m_chiefAccountant->text();
    r.legalLine = m_legalLine->toPlainText();
    return r;
}

// The order (region, area, city, street, house, apartment) has to match the AddressParts fields.
AddressParts CustomersWindow::addressParts() const
{
    return {m_region.box->isChecked(), m_area.box->isChecked(),  m_city.box->isChecked(),
            m_street.box->isChecked(), m_house.box->isChecked(), m_apartment.box->isChecked()};
}

void CustomersWindow::saveCustomer()
{
    if (m_name->text().isEmpty()) {
        Prompts::instance().warn(this, QStringLiteral("Пустая затея"), windowTitle());
        return;
    }
    // The button is re-enabled 500 ms later on a timer tied to the button, including when run
    // fails, which keeps a double click from saving twice.
    m_saveButton->setEnabled(false);
    CustomerRecord r = record();
    const QString idBefore = r.id;
    Outcome saved;
    const bool ran = run([&](CustomerRegistry &reg) { saved = reg.save(r, m_loadedName); });
    QTimer::singleShot(500, m_saveButton, [b = m_saveButton] { b->setEnabled(true); });
    if (!ran)
        return;
    showOutcome(this, saved);
    if (!saved.succeeded())
        return;
    emit registryChanged();
    // A new customer (also one saved under a new name beside the selected
    // one) is listed and selected; an update keeps the list as it is.
    if (r.id != idBefore) {
        reloadAndSelect(r.name);
        return;
    }
    // For an update, the current row and m_loadedName take the new name without a reload, so the
    // selection and the object list stay.
    m_loadedName = r.name;
    if (QListWidgetItem *item = m_customers->currentItem())
        item->setText(r.name);
}

void CustomersWindow::startNewCustomer()
{
    // The open note is stored before the customer selection is dropped.
    storeObjectNote();
    {
        // The block keeps deselecting from loading a customer. The scope ends before m_objects is
        // cleared, so objectSelected may still run and find no object.
        const QSignalBlocker block(m_customers);
        m_customers->setCurrentRow(-1);
        m_customers->clearSelection();
    }
    m_objects->clear();
    showRecord(CustomerRecord());
    m_name->setFocus();
}

void CustomersWindow::deleteCustomer()
{
    const QString name = selectedCustomer();
    if (name.isEmpty()) {
        Prompts::instance().warn(this, QStringLiteral("Заказчик не выбран"), windowTitle());
        return;
    }
    CustomerDependants d;
    if (!run([&](CustomerRegistry &r) { d = r.dependantsOf(name); }))
        return;
    QString text = QStringLiteral("Удалить %1 и все связанные с ним объекты?").arg(name);
    QStringList goes;
    // Example: two objects and no cash entries add only "объектов: 2" to the question.
    if (d.objects > 0)
        goes << QStringLiteral("объектов: %1").arg(d.objects);
    if (d.cashEntries > 0)
        goes << QStringLiteral("записей в кассовой книге: %1").arg(d.cashEntries);
    if (!goes.isEmpty())
        text += QStringLiteral("\n\nВместе с заказчиком будут удалены %1.")
                    .arg(goes.join(QStringLiteral(", ")));
    if (!confirmRemoval(this, text))
        return;
    if (!run([&](CustomerRegistry &r) { r.remove(name); }))
        return;
    // reloadList leaves the object list untouched, so the deleted customer's objects are cleared
    // separately.
    reloadList();
    m_objects->clear();
    emit registryChanged();
}

void CustomersWindow::addObject()
{
    const QString customer = selectedCustomer();
    if (customer.isEmpty()) {
        Prompts::instance().warn(this, QStringLiteral("Выберите заказчика"), windowTitle());
        return;
    }
    const QString name
        = Prompts::instance().askText(this, QStringLiteral("Добавить объект"),
                                      QStringLiteral("Наименование объекта:"), QString());
    // Blank or whitespace-only input does nothing. The name is passed on untrimmed.
    if (name.trimmed().isEmpty())
        return;
    bool added = false;
    if (!run([&](CustomerRegistry &r) { added = r.addObject(customer, name); }))
        return;
    // addObject returns false when the customer already has that object; this is reported as a
    // duplicate.
    if (!added) {
        Prompts::instance().warn(
            this, QStringLiteral("У заказчика уже есть объект «%1».").arg(name), windowTitle());
        return;
    }
    emit registryChanged();
    // Reselecting the customer reloads the object list with the new object.
    reloadAndSelect(customer);
}

void CustomersWindow::deleteObject()
{
    const QString customer = selectedCustomer();
    const QString object = selectedObject();
    if (object.isEmpty()) {
        Prompts::instance().warn(this, QStringLiteral("Объект не выбран"), windowTitle());
        return;
    }
    if (!confirmRemoval(this, QStringLiteral("Удалить объект %1?").arg(object)))
        return;
    // The note object is cleared before removal so that storeObjectNote, run during the reload,
    // doesn't write a note for the removed object.
    m_noteObject.clear();
    if (!run([&](CustomerRegistry &r) { r.removeObject(customer, object); }))
        return;
    emit registryChanged();
    reloadAndSelect(customer);
}

void CustomersWindow::renameObject()
{
    const QString customer = selectedCustomer();
    if (customer.isEmpty()) {
        Prompts::instance().warn(this, QStringLiteral("Выберите заказчика"), windowTitle());
        return;
    }
    const QString object = selectedObject();
    if (object.isEmpty()) {
        Prompts::instance().warn(this, QStringLiteral("Выберите объект"), windowTitle());
        return;
    }
    const QString name
        = Prompts::instance().askText(this, QStringLiteral("Редактировать объект"),
                                      QStringLiteral("Наименование объекта:"), object);
    // An unchanged or blank name does nothing.
    if (name.trimmed().isEmpty() || name == object)
        return;
    // The note is stored under the old name before the rename. m_noteObject is then cleared so the
    // reload can't store it again under the name that no longer exists.
    storeObjectNote();
    Outcome renamed;
    if (!run([&](CustomerRegistry &r) { renamed = r.renameObject(customer, object, name); }))
        return;
    if (!renamed.succeeded()) {
        showOutcome(this, renamed);
        return;
    }
    m_noteObject.clear();
    emit registryChanged();
    reloadAndSelect(customer);
}

void CustomersWindow::objectSelected()
{
    const QString object = selectedObject();
    // Returns early when the object whose note is already loaded is selected again, for example
    // when both connected signals fire for one pick. This keeps unsaved note text from being
    // reloaded over.
    if (object == m_noteObject && m_objectNote->isEnabled())
        return;
    // The previous object's note is stored before the memo switches. An empty selection then
    // leaves the memo as it is.
    storeObjectNote();
    if (object.isEmpty())
        return;
    QString note;
    run([&](CustomerRegistry &r) { note = r.objectNote(selectedCustomer(), object); });
    m_noteObject = object;
    m_objectNote->setEnabled(true);
    m_objectNote->setPlaceholderText(QString());
    m_objectNote->setPlainText(note);
}

void CustomersWindow::storeObjectNote()
{
    // Nothing is written when no object is loaded or the memo is disabled.
    if (m_noteObject.isEmpty() || !m_objectNote->isEnabled())
        return;
    const QString object = m_noteObject;
    const QString note = m_objectNote->toPlainText();
    // The owner is m_loadedName rather than selectedCustomer, because during loadSelectedCustomer
    // the selection has already moved to the next customer.
    const QString customer = m_loadedName;
    QString before;
    run([&](CustomerRegistry &r) { before = r.objectNote(customer, object); });
    // The stored note is read first, and the note is written only when its text differs.
    if (before != note)
        run([&](CustomerRegistry &r) { r.setObjectNote(customer, object, note); });
    m_objectNote->setPlaceholderText(QStringLiteral("Объект не выбран"));
}

void CustomersWindow::composeAddress()
{
    // This fills only the address field from the ticked parts; the record is stored on Save.
    m_address->setPlainText(CustomerRegistry::composeAddress(record(), addressParts()));
}

void CustomersWindow::composeLegalLine()
{
    m_legalLine->setPlainText(CustomerRegistry::composeLegalLine(record(), m_req.parts()));
}

// The master box sets all six part settings and boxes to its own state. Example: unticking it
// writes false for the master and for each of the six parts, then unticks all six boxes.
void CustomersWindow::detailAddressClicked(bool on)
{
    runShown(this, [&] {
        IniFile ini(m_registers->settingsFile());
        settings::folderByAddress.write(ini, on);
        for (const SettingOption<bool> &option :
             {settings::folderByRegion, settings::folderByArea, settings::folderByCity,
              settings::folderByStreet, settings::folderByHouse, settings::folderByApartment})
            option.write(ini, on);
    });
    for (const Part *p : {&m_region, &m_area, &m_city, &m_street, &m_house, &m_apartment})
        p->box->setChecked(on);
    emit settingsChanged();
}

} // namespace ruvo
